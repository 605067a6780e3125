#pragma once

#include "output/ReportPrintJob.h"

#include <QString>

class QWidget;

namespace usws {

// The report on a printer of the system (CUPS): the default printer, or the
// one chosen in the print dialog when "showprintdialog" is on. One copy, all
// pages, collated, full page so that the report's own margins apply.
// With USWS_PRINT_TO_FILE set, the page goes into that PDF file instead.
class SystemPrinter final : public ReportPrinter
{
public:
    explicit SystemPrinter(bool showDialog, QWidget *dialogParent = nullptr, QString printerName = {});
    Outcome print(const RenderedReport &report, QString *error) override;
    // The PDF file that stands for the printer; empty when printing on paper.
    static QString printToFilePath();

private:
    bool m_showDialog;
    QWidget *m_parent;
    QString m_printerName;
};

} // namespace usws

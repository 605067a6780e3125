#include "SystemPrinter.h"

#include "output/ReportPainter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace usws {

SystemPrinter::SystemPrinter(bool showDialog, QWidget *dialogParent, QString printerName)
    : m_showDialog(showDialog)
    , m_parent(dialogParent)
    , m_printerName(std::move(printerName))
{}

QString SystemPrinter::printToFilePath()
{
    return qEnvironmentVariable("USWS_PRINT_TO_FILE");
}

ReportPrinter::Outcome SystemPrinter::print(const RenderedReport &report, QString *error)
{
    QPrinter printer(QPrinter::HighResolution);
    // A station without a printer (a demonstration machine, an unattended
    // run) prints into the PDF file named here instead of onto paper.
    const QString toFile = printToFilePath();
    if (!toFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(toFile);
    } else if (!m_printerName.isEmpty()) {
        printer.setPrinterName(m_printerName);
    }
    if (toFile.isEmpty() && (!printer.isValid() || printer.printerName().isEmpty())) {
        if (error)
            *error = QStringLiteral("没有可用的打印机");
        return Outcome::Failed;
    }
    // The pictures are colour (Doppler flow); a queue that does not say it
    // prints colour would otherwise get a grey page. A black-and-white
    // printer's driver still makes its own grey.
    printer.setColorMode(QPrinter::Color);
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setDocName(QStringLiteral("超声检查报告单"));
    ReportPainter::preparePageLayout(printer, report);
    if (m_showDialog && toFile.isEmpty() && qEnvironmentVariableIntValue("USWS_UNATTENDED") != 1) {
        QPrintDialog dialog(&printer, m_parent);
        if (dialog.exec() != QDialog::Accepted)
            return Outcome::Cancelled;
    }
    const Status painted = ReportPainter::paint(printer, report);
    if (!painted || printer.printerState() == QPrinter::Error) {
        if (error)
            *error = painted ? QStringLiteral("打印机报告错误") : painted.error();
        return Outcome::Failed;
    }
    return Outcome::Printed;
}

} // namespace usws

#pragma once

#include "output/ReportPrintJob.h"

#include <QDialog>

#include <functional>
#include <memory>

class QScrollArea;

namespace usws {

class PreviewPageView;

// "报表预览": a laid-out list (the case search's "打印报表") with zoom and
// printing. Printing goes to the printer behind the print dialog, one copy,
// all pages; nothing is recorded for a list.
class ListReportWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit ListReportWindow(RenderedReport report, QWidget *parent = nullptr);

    PreviewPageView *pages() const { return m_view; }
    QAction *action(const QString &caption) const;

    void setZoom(double zoom);
    void fitPage();
    void fitWidth();
    void multiPage();
    // "打印": the printer comes from the factory (the system printer with its
    // dialog unless a test gives another). The error text of a failed print
    // goes to `onError`.
    void print();

    std::function<std::unique_ptr<ReportPrinter>()> printerFactory;
    std::function<void(const QString &)> onError;

private:
    RenderedReport m_report;
    QScrollArea *m_scroll;
    PreviewPageView *m_view;
};

} // namespace usws

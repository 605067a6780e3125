/*
 * Shows one laid-out report in a PreviewPageView inside a centred scroll area, with toolbar
 * actions for zoom, fitting and printing. Zoom steps by 0.1, and the fit modes work out a zoom
 * from the viewport size and the page size in pixels. Printing makes a new printer from
 * printerFactory each time and passes the error text of a failed print to onError when one is set.
 */
#include "ListReportWindow.h"

#include "PreviewPageView.h"
#include "SystemPrinter.h"

#include <QAction>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace usws {

ListReportWindow::ListReportWindow(RenderedReport report, QWidget *parent)
    : QDialog(parent)
    , m_report(std::move(report))
{
    setObjectName(QStringLiteral("ReportPreViewForm"));
    setWindowTitle(QStringLiteral("报表预览"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_view = new PreviewPageView;
    m_view->setReport(m_report);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);
    const auto add = [this, toolBar](const QString &caption, auto handler) {
        // Each action is named after its caption, which is how action() finds it.
        QAction *a = toolBar->addAction(caption, this, handler);
        a->setObjectName(caption);
    };
    add(QStringLiteral("缩小"), [this] { setZoom(m_view->zoom() - 0.1); });
    add(QStringLiteral("放大"), [this] { setZoom(m_view->zoom() + 0.1); });
    add(QStringLiteral("100%"), [this] { setZoom(1.0); });
    add(QStringLiteral("整页显示"), [this] { fitPage(); });
    add(QStringLiteral("页面宽度"), [this] { fitWidth(); });
    add(QStringLiteral("多页显示"), [this] { multiPage(); });
    toolBar->addSeparator();
    add(QStringLiteral("打印"), [this] { print(); });
    add(QStringLiteral("关闭"), [this] { accept(); });
    // The default printer is the system one with its dialog; printerFactory is public so it can be
    // replaced.
    printerFactory = [this] { return std::make_unique<SystemPrinter>(true, this); };
    setWindowState(windowState() | Qt::WindowMaximized);
}

QAction *ListReportWindow::action(const QString &caption) const
{
    return findChild<QAction *>(caption);
}

void ListReportWindow::setZoom(double zoom)
{
    // Any zoom change goes back to one column, so the zoom buttons leave the multi-page layout.
    m_view->setColumns(1);
    m_view->setZoom(zoom);
}

void ListReportWindow::fitPage()
{
    // Example: a page of 800×1100 px at zoom 1 in a room of 1000×900 gives min(1.25, 0.818), so
    // the zoom is 0.818 and the whole page fits in height.
    const QSizeF page = m_report.pageSize * (logicalDpiX() / ReportUnits::PerInch);
    // Leaves 30 pixels spare each way around the page.
    const QSize room = m_scroll->viewport()->size() - QSize(30, 30);
    if (!page.isEmpty())
        setZoom(qMin(room.width() / page.width(), room.height() / page.height()));
}

void ListReportWindow::fitWidth()
{
    const double page = m_report.pageSize.width() * (logicalDpiX() / ReportUnits::PerInch);
    if (page > 0)
        setZoom((m_scroll->viewport()->width() - 30) / page);
}

void ListReportWindow::multiPage()
{
    fitPage();
    // Uses the one-page zoom and puts every page in one row, with at least two columns; 3 pages
    // give 3 columns.
    m_view->setColumns(qMax(2, int(m_report.pages.size())));
}

void ListReportWindow::print()
{
    std::unique_ptr<ReportPrinter> printer = printerFactory();
    QString error;
    // Only a Failed outcome is reported, and only when onError is set; other outcomes are silent.
    if (printer->print(m_report, &error) == ReportPrinter::Outcome::Failed && onError)
        onError(error);
}

} // namespace usws

/*
 * Draws the pages of a RenderedReport in a grid of m_columns columns, with a Gap of 12 pixels
 * around each page, at the current zoom. Each change of report, zoom or columns resizes the widget
 * to the whole grid, so a scroll area can scroll it. Painting hands each visible page to
 * ReportPainter and then draws the designer's highlight. Mouse events are turned into page numbers
 * and page units and sent out as signals.
 */
#include "PreviewPageView.h"

#include "output/ReportPainter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace usws {

PreviewPageView::PreviewPageView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPages"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
}

void PreviewPageView::setReport(const RenderedReport &report)
{
    m_report = report;
    updateSize();
}

void PreviewPageView::setZoom(double zoom)
{
    // Zoom is clamped to 0.1–5.
    m_zoom = qBound(0.1, zoom, 5.0);
    updateSize();
}

void PreviewPageView::setColumns(int columns)
{
    // Fewer than one column becomes one.
    m_columns = qMax(1, columns);
    updateSize();
}

QSizeF PreviewPageView::pageSizePx() const
{
    // One unit is one pixel of a 96 dpi screen at 100%.
    return m_report.pageSize * m_zoom * (logicalDpiX() / ReportUnits::PerInch);
}

QRectF PreviewPageView::pageRect(int page) const
{
    const QSizeF s = pageSizePx();
    // Example: with 2 columns, page 3 is row 1, column 1, so it sits at x = 12 + (w + 12) and y =
    // 12 + (h + 12).
    const int row = page / m_columns;
    const int col = page % m_columns;
    return QRectF(Gap + col * (s.width() + Gap), Gap + row * (s.height() + Gap), s.width(), s.height());
}

QSize PreviewPageView::sizeHint() const
{
    const int pages = int(m_report.pages.size());
    // An empty report still asks for 200×200.
    if (pages == 0)
        return QSize(200, 200);
    const QSizeF s = pageSizePx();
    // Fewer pages than columns narrow the width; rows round up, so 5 pages in 2 columns take 3
    // rows.
    const int cols = qMin(m_columns, pages);
    const int rows = (pages + m_columns - 1) / m_columns;
    return QSize(int(Gap + cols * (s.width() + Gap)), int(Gap + rows * (s.height() + Gap)));
}

void PreviewPageView::updateSize()
{
    resize(sizeHint());
    // The minimum size keeps a scroll area from shrinking the widget below its grid.
    setMinimumSize(sizeHint());
    update();
}

void PreviewPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const double dpi = logicalDpiX() * m_zoom;
    for (int i = 0; i < m_report.pages.size(); ++i) {
        const QRectF r = pageRect(i);
        // Pages outside the repainted area are skipped.
        if (!r.intersects(event->rect()))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(60, 60, 60));
        painter.fillRect(r, Qt::white);
        painter.save();
        painter.translate(r.topLeft());
        painter.setClipRect(QRectF(QPointF(), r.size()));
        // ReportPainter gets the screen dpi multiplied by the zoom.
        ReportPainter::paintPage(painter, m_report.pages.at(i), dpi);
        if (i == m_highlightPage && !m_highlight.isNull()) {
            const double k = unitScale();
            // The highlight is stored in page units, scaled to pixels and drawn 2 pixels outside
            // the box.
            const QRectF box(m_highlight.topLeft() * k, m_highlight.size() * k);
            painter.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(-2, -2, 2, 2));
        }
        painter.restore();
    }
}

double PreviewPageView::unitScale() const
{
    return m_zoom * logicalDpiX() / ReportUnits::PerInch;
}

int PreviewPageView::pageAt(QPointF widgetPos, QPointF *unitPos) const
{
    for (int i = 0; i < m_report.pages.size(); ++i) {
        const QRectF r = pageRect(i);
        if (r.contains(widgetPos)) {
            if (unitPos)
                *unitPos = (widgetPos - r.topLeft()) / unitScale();
            return i;
        }
    }
    return -1;
}

void PreviewPageView::setHighlight(int page, const QRectF &unitRect)
{
    // A null rectangle also clears the page, so no page matches the highlight.
    m_highlightPage = unitRect.isNull() ? -1 : page;
    m_highlight = unitRect;
    update();
}

void PreviewPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPointF unit;
    const int page = pageAt(event->position(), &unit);
    if (page >= 0)
        Q_EMIT pageDoubleClicked(page, unit);
}

void PreviewPageView::mousePressEvent(QMouseEvent *event)
{
    QPointF unit;
    // Only a left press over a page starts a drag; any other press sets -1, and later moves and
    // the release are then ignored.
    m_pressedPage = event->button() == Qt::LeftButton ? pageAt(event->position(), &unit) : -1;
    if (m_pressedPage >= 0)
        Q_EMIT pagePressed(m_pressedPage, unit);
    QWidget::mousePressEvent(event);
}

void PreviewPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedPage >= 0 && (event->buttons() & Qt::LeftButton))
        Q_EMIT pageDragged(m_pressedPage, (event->position() - pageRect(m_pressedPage).topLeft()) / unitScale());
    QWidget::mouseMoveEvent(event);
}

void PreviewPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedPage >= 0 && event->button() == Qt::LeftButton) {
        const int page = m_pressedPage;
        // The press is cleared before the signal is emitted.
        m_pressedPage = -1;
        Q_EMIT pageReleased(page, (event->position() - pageRect(page).topLeft()) / unitScale());
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace usws

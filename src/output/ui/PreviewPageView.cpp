#include "PreviewPageView.h"

#include "output/ReportPainter.h"

#include <QMouseEvent>
#include <QPainter>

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
    m_zoom = qBound(0.1, zoom, 5.0);
    updateSize();
}

void PreviewPageView::setColumns(int columns)
{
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
    const int row = page / m_columns;
    const int col = page % m_columns;
    return QRectF(Gap + col * (s.width() + Gap), Gap + row * (s.height() + Gap), s.width(), s.height());
}

QSize PreviewPageView::sizeHint() const
{
    const int pages = int(m_report.pages.size());
    if (pages == 0)
        return QSize(200, 200);
    const QSizeF s = pageSizePx();
    const int cols = qMin(m_columns, pages);
    const int rows = (pages + m_columns - 1) / m_columns;
    return QSize(int(Gap + cols * (s.width() + Gap)), int(Gap + rows * (s.height() + Gap)));
}

void PreviewPageView::updateSize()
{
    resize(sizeHint());
    setMinimumSize(sizeHint());
    update();
}

void PreviewPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const double dpi = logicalDpiX() * m_zoom;
    for (int i = 0; i < m_report.pages.size(); ++i) {
        const QRectF r = pageRect(i);
        if (!r.intersects(event->rect()))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(60, 60, 60));
        painter.fillRect(r, Qt::white);
        painter.save();
        painter.translate(r.topLeft());
        painter.setClipRect(QRectF(QPointF(), r.size()));
        ReportPainter::paintPage(painter, m_report.pages.at(i), dpi);
        painter.restore();
    }
}

void PreviewPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    for (int i = 0; i < m_report.pages.size(); ++i) {
        const QRectF r = pageRect(i);
        if (r.contains(at)) {
            const double k = m_zoom * logicalDpiX() / ReportUnits::PerInch;
            Q_EMIT pageDoubleClicked(i, (at - r.topLeft()) / k);
            return;
        }
    }
}

} // namespace usws

#pragma once

#include "output/RenderedReport.h"

#include <QWidget>

namespace usws {

// The pages of a laid-out report at a zoom, one under the other (or several
// side by side), painted by the same painter as the printer and the PDF.
class PreviewPageView final : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPageView(QWidget *parent = nullptr);

    void setReport(const RenderedReport &report);
    const RenderedReport &report() const { return m_report; }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Pages side by side ("多页显示"), 1 for one column.
    int columns() const { return m_columns; }
    void setColumns(int columns);

    QSize sizeHint() const override;

    // A dashed frame around `unitRect` of `page` (the designer's selection);
    // an empty rectangle removes it.
    void setHighlight(int page, const QRectF &unitRect);
    QRectF highlight() const { return m_highlight; }
    // The page under a widget point and the point in units of that page;
    // -1 when the point is beside every page.
    int pageAt(QPointF widgetPos, QPointF *unitPos) const;

Q_SIGNALS:
    void pageDoubleClicked(int page, QPointF unitPos);
    // Mouse button pressed, moved while pressed and released over the pages
    // (the unit point may lie beyond the page while dragging).
    void pagePressed(int page, QPointF unitPos);
    void pageDragged(int page, QPointF unitPos);
    void pageReleased(int page, QPointF unitPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSizeF pageSizePx() const;
    QRectF pageRect(int page) const;
    void updateSize();

    double unitScale() const;

    RenderedReport m_report;
    int m_highlightPage = -1;
    QRectF m_highlight;
    int m_pressedPage = -1;
    double m_zoom = 1.0;
    int m_columns = 1;
    static constexpr int Gap = 12;
};

} // namespace usws

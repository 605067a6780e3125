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

Q_SIGNALS:
    void pageDoubleClicked(int page, QPointF unitPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QSizeF pageSizePx() const;
    QRectF pageRect(int page) const;
    void updateSize();

    RenderedReport m_report;
    double m_zoom = 1.0;
    int m_columns = 1;
    static constexpr int Gap = 12;
};

} // namespace usws

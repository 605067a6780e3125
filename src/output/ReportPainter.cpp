/*
 * Paints laid-out pages with any QPainter, scaling the painter by deviceDpi / PerInch so that the
 * layouter's unit coordinates are used unchanged. paint drives a paged device in a chosen page
 * order, and pageImage renders one page onto a white image. writeImage and writePdf encode into
 * memory first and hand the bytes to commitBytes, which replaces the target file through
 * QSaveFile. writePdf calls preparePageLayout before paint so that the painter origin is the
 * paper's corner.
 */
#include "ReportPainter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace usws {

namespace {

QFont deviceFont(const FontStyle &fontStyle, double deviceDpi)
{
    QFont font(fontStyle.family);
    // The painter is scaled by deviceDpi / 96, so the size is given in
    // points of a 96 dpi device.
    font.setPointSizeF(fontStyle.pointSize * ReportUnits::PerInch / deviceDpi);
    font.setBold(fontStyle.bold);
    font.setItalic(fontStyle.italic);
    font.setUnderline(fontStyle.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintBox(QPainter &p, const PageItem &item)
{
    if (item.fill.isValid())
        p.fillRect(item.rect, item.fill);
    QPen pen(item.color, item.penWidth);
    // Square caps extend each side by half the pen, so the corners of a frame close.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF r = item.rect;
    if (item.frame[0])
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame[1])
        p.drawLine(r.topLeft(), r.topRight());
    if (item.frame[2])
        p.drawLine(r.topRight(), r.bottomRight());
    if (item.frame[3])
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

QPageSize pageSizeOf(const RenderedReport &report)
{
    // When landscape, the size is transposed back to portrait, because QPageLayout applies the
    // orientation itself; the paper name labels a custom size.
    const QSizeF mm = (report.landscape ? report.pageSize.transposed() : report.pageSize) / ReportUnits::PerMm;
    if (report.paper == QLatin1String("A4"))
        return QPageSize(QPageSize::A4);
    if (report.paper == QLatin1String("A5"))
        return QPageSize(QPageSize::A5);
    if (report.paper == QLatin1String("A3"))
        return QPageSize(QPageSize::A3);
    return QPageSize(mm, QPageSize::Millimeter, report.paper);
}

Status commitBytes(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves the existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    if (file.write(bytes) != bytes.size())
        return Status::failure(file.errorString());
    if (!file.commit())
        return Status::failure(file.errorString());
    return {};
}

} // namespace

void ReportPainter::paintPage(QPainter &painter, const RenderedPage &page, double deviceDpi)
{
    // Save and restore leave the caller's painter state as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = deviceDpi / ReportUnits::PerInch;
    painter.scale(scale, scale);
    // Boxes first, so that fills lie under pictures and text.
    for (const PageItem &item : page.items)
        if (item.kind == PageItem::Kind::Box)
            paintBox(painter, item);
    for (const PageItem &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Box:
            break;
        case PageItem::Kind::Picture:
            painter.save();
            // The image rect may pass the object's rect (Center, None, Width fits), so drawing is
            // clipped to the object.
            painter.setClipRect(item.rect);
            painter.drawImage(item.imageRect, item.image);
            painter.restore();
            break;
        case PageItem::Kind::Line: {
            QPen pen(item.color, item.penWidth, item.penStyle);
            painter.setPen(pen);
            painter.drawLine(item.line);
            break;
        }
        case PageItem::Kind::TextLine:
            for (const TextRun &run : item.runs) {
                painter.setFont(deviceFont(run.font, deviceDpi));
                painter.setPen(run.color);
                // QPainter's point overload takes y as the baseline, matching the layouter's
                // baseline.
                painter.drawText(run.baseline, run.text);
            }
            break;
        }
    }
    painter.restore();
}

void ReportPainter::preparePageLayout(QPagedPaintDevice &device, const RenderedReport &report)
{
    QPageLayout layout(pageSizeOf(report), report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);
}

Status ReportPainter::paint(QPagedPaintDevice &device, const RenderedReport &report, const QList<int> &pages)
{
    // An empty list means every page in order; indices out of range are skipped, and repeated ones
    // print again.
    QList<int> order = pages;
    if (order.isEmpty())
        for (int i = 0; i < report.pages.size(); ++i)
            order << i;
    QPainter painter;
    if (!painter.begin(&device))
        return Status::failure(QStringLiteral("无法开始打印"));
    // The painter's origin is the paper's corner only in full-page mode; the
    // printable-area offset is taken out for devices that keep margins.
    const QRectF paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const double dpi = device.logicalDpiX();
    bool first = true;
    for (int index : order) {
        if (index < 0 || index >= report.pages.size())
            continue;
        // A new page is started only between pages that are actually printed.
        if (!first && !device.newPage()) {
            painter.end();
            return Status::failure(QStringLiteral("无法开始新的一页"));
        }
        first = false;
        painter.save();
        painter.translate(-paintRect.topLeft());
        paintPage(painter, report.pages.at(index), dpi);
        painter.restore();
    }
    if (!painter.end())
        return Status::failure(QStringLiteral("打印未完成"));
    return {};
}

QImage ReportPainter::pageImage(const RenderedReport &report, int page, double dpi)
{
    // The image's size and dots per metre follow the dpi; a page index out of range yields a blank
    // white page.
    const QSize size = (report.pageSize * dpi / ReportUnits::PerInch).toSize();
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    if (page >= 0 && page < report.pages.size()) {
        QPainter painter(&image);
        paintPage(painter, report.pages.at(page), dpi);
    }
    return image;
}

Status ReportPainter::writeImage(const RenderedReport &report, int page, const QString &path, double dpi)
{
    if (report.pages.isEmpty())
        return Status::failure(QStringLiteral("报告没有页面"));
    const QImage image = pageImage(report, page, dpi);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format comes from the text after the last dot, with jpeg and tiff mapped to jpg and tif.
    QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("jpeg"))
        suffix = QStringLiteral("jpg");
    if (suffix == QLatin1String("tiff"))
        suffix = QStringLiteral("tif");
    QImageWriter writer(&buffer, suffix.toLatin1());
    if (suffix == QLatin1String("jpg"))
        writer.setQuality(90);
    if (!writer.write(image))
        return Status::failure(writer.errorString());
    return commitBytes(path, bytes);
}

// Only the first page; the encoding follows the path's suffix.
Status ReportPainter::writePageJpeg(const RenderedReport &report, const QString &path, double dpi)
{
    return writeImage(report, 0, path, dpi);
}

Status ReportPainter::writePdf(const RenderedReport &report, const QString &path)
{
    QByteArray bytes;
    {
        // The buffer and writer end with this scope, before the bytes are committed; at 300 dpi
        // resolution, paint scales by 300 / PerInch.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("usworkstation"));
        preparePageLayout(writer, report);
        const Status painted = paint(writer, report);
        if (!painted)
            return painted;
    }
    return commitBytes(path, bytes);
}

} // namespace usws

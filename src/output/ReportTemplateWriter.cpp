/*
 * Turns a report template model into indented ".rptml" XML bytes and can also report the line on
 * which each band and object starts. `ReportTemplateWriter::write` builds one `Writer`, whose
 * `run` writes the root, then the page, then the data sets, then each band with its objects. Small
 * free functions turn enums, colours and frame flags into attribute text. Most attributes are
 * written only when they differ from a default. `noteLine` counts the newlines already in the
 * shared buffer, so it only works if it is called right after each band or object start tag.
 */
#include "ReportTemplateWriter.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace usws {

namespace {

// Gives the literal text "true" or "false" used by every boolean attribute.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A fully opaque colour is written as #rrggbb; any other alpha is written as #aarrggbb, so the
// alpha survives only when it matters.
QString colorText(const QColor &c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Left has no case of its own and falls through to the final return. Any value the switch does not
// list is also written as "left".
QString hAlignName(HAlign a)
{
    switch (a) {
    case HAlign::Center:
        return QStringLiteral("center");
    case HAlign::Right:
        return QStringLiteral("right");
    case HAlign::Justify:
        return QStringLiteral("justify");
    case HAlign::Left:
        break;
    }
    return QStringLiteral("left");
}

// Top, like any unlisted value, falls through to "top".
QString vAlignName(VAlign a)
{
    switch (a) {
    case VAlign::Center:
        return QStringLiteral("center");
    case VAlign::Bottom:
        return QStringLiteral("bottom");
    case VAlign::Top:
        break;
    }
    return QStringLiteral("top");
}

// KeepAspect falls through to "keep-aspect", which `writeObject` treats as the default fit.
QString fitName(PictureFit f)
{
    switch (f) {
    case PictureFit::Stretch:
        return QStringLiteral("stretch");
    case PictureFit::Center:
        return QStringLiteral("center");
    case PictureFit::Width:
        return QStringLiteral("width");
    case PictureFit::None:
        return QStringLiteral("none");
    case PictureFit::KeepAspect:
        break;
    }
    return QStringLiteral("keep-aspect");
}

// Text falls through to the final return, so the element name is "text".
QString elementName(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Rich:
        return QStringLiteral("rich");
    case ObjectKind::Picture:
        return QStringLiteral("picture");
    case ObjectKind::Line:
        return QStringLiteral("line");
    case ObjectKind::Rect:
        return QStringLiteral("rect");
    case ObjectKind::Text:
        break;
    }
    return QStringLiteral("text");
}

// Four set sides give "all". Otherwise the set sides are joined in left, top, right, bottom order,
// so {true, false, true, false} gives "l,r". No set sides give an empty string, and `writeFrame`
// then omits the attribute.
QString frameText(const ReportObject &o)
{
    if (o.frame[0] && o.frame[1] && o.frame[2] && o.frame[3])
        return QStringLiteral("all");
    static const char *const sides[] = {"l", "t", "r", "b"};
    QStringList on;
    for (int i = 0; i < 4; ++i)
        if (o.frame[i])
            on << QLatin1String(sides[i]);
    return on.join(QLatin1Char(','));
}

// Holds one write pass: the template to read, the XML stream and its in-memory buffer, and the
// running line count. It is used once per `write` call.
class Writer
{
public:
    // `lines` may be null, in which case no lines are recorded.
    Writer(const ReportTemplate &report, QList<int> *lines)
        : m_report(report)
        , m_lines(lines)
    {
        // The buffer is opened before it is attached, so the stream writes straight into memory.
        m_buffer.open(QIODevice::WriteOnly);
        m_xml.setDevice(&m_buffer);
        // Auto-formatting puts each start tag on its own indented line. The line numbers that
        // `noteLine` records depend on this layout.
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
    }

    // Writes the page first, then the data set list, then the bands in model order. The object
    // order inside each band also fixes the order of the line list.
    QByteArray run()
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("report"));
        m_xml.writeAttribute(QStringLiteral("format"), QStringLiteral("rptml"));
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
        if (!m_report.name.isEmpty())
            m_xml.writeAttribute(QStringLiteral("name"), m_report.name);
        writePage();
        // An empty data set list writes no "datasets" element at all.
        if (!m_report.datasets.isEmpty()) {
            m_xml.writeStartElement(QStringLiteral("datasets"));
            for (const QString &d : m_report.datasets) {
                m_xml.writeEmptyElement(QStringLiteral("dataset"));
                m_xml.writeAttribute(QStringLiteral("name"), d);
            }
            m_xml.writeEndElement();
        }
        for (const ReportBand &band : m_report.bands)
            writeBand(band);
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
        // Returns the whole buffer after the document is ended.
        return m_buffer.data();
    }

private:
    // Writes a length in the shared number spelling, for example 12.5 as "12.5" and 3.0 as "3".
    void length(const QString &attribute, double value)
    {
        m_xml.writeAttribute(attribute, ReportTemplateWriter::number(value));
    }

    // Notes the line a start tag begins on; the writer has put the line
    // break and indentation before it already.
    void noteLine()
    {
        if (!m_lines)
            return;
        const QByteArray &data = m_buffer.data();
        // Only the bytes added since the last call are scanned, so each byte is counted once. For
        // example, if 5 newlines precede the new tag, the recorded line is 6.
        m_lineCount += int(QByteArrayView(data).sliced(m_counted).count('\n'));
        m_counted = data.size();
        m_lines->append(m_lineCount + 1);
    }

    // Margins go in top, right, bottom, left order, each with an "mm" suffix. For example, 10 and
    // 15 give "10mm 15mm 10mm 15mm".
    void writePage()
    {
        const PageSetup &p = m_report.page;
        m_xml.writeEmptyElement(QStringLiteral("page"));
        m_xml.writeAttribute(QStringLiteral("paper"), p.paper);
        m_xml.writeAttribute(QStringLiteral("orientation"),
                             p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        const QMarginsF &m = p.marginsMm;
        auto mm = [](double v) { return ReportTemplateWriter::number(v) + QStringLiteral("mm"); };
        m_xml.writeAttribute(
            QStringLiteral("margins"),
            QStringList{mm(m.top()), mm(m.right()), mm(m.bottom()), mm(m.left())}.join(QLatin1Char(' ')));
        // With no base, the family and size are always written, while bold, italic and underline
        // are written only when true.
        writeFont(p.font, nullptr);
    }

    // Writes what differs from `base`; everything when there is no base.
    void writeFont(const FontStyle &f, const FontStyle *base)
    {
        if (!base || f.family != base->family)
            m_xml.writeAttribute(QStringLiteral("font-family"), f.family);
        if (!base || f.pointSize != base->pointSize)
            m_xml.writeAttribute(QStringLiteral("font-size"),
                                 ReportTemplateWriter::number(f.pointSize) + QStringLiteral("pt"));
        // With a base, a change in either direction is written. An object that is not bold on a
        // bold page therefore writes "false".
        if (base ? f.bold != base->bold : f.bold)
            m_xml.writeAttribute(QStringLiteral("font-bold"), boolText(f.bold));
        if (base ? f.italic != base->italic : f.italic)
            m_xml.writeAttribute(QStringLiteral("font-italic"), boolText(f.italic));
        if (base ? f.underline != base->underline : f.underline)
            m_xml.writeAttribute(QStringLiteral("font-underline"), boolText(f.underline));
    }

    void writeBand(const ReportBand &band)
    {
        m_xml.writeStartElement(QStringLiteral("band"));
        // Called after the start tag and before any attribute, so the recorded line is where
        // "<band" begins.
        noteLine();
        m_xml.writeAttribute(QStringLiteral("kind"), bandKindName(band.kind));
        if (!band.name.isEmpty())
            m_xml.writeAttribute(QStringLiteral("name"), band.name);
        // Height is always written; the other band attributes are omitted when empty or at their
        // default.
        length(QStringLiteral("height"), band.height);
        if (band.allowSplit)
            m_xml.writeAttribute(QStringLiteral("allow-split"), boolText(true));
        if (!band.dataset.isEmpty())
            m_xml.writeAttribute(QStringLiteral("dataset"), band.dataset);
        if (!band.pictureRule.isEmpty())
            m_xml.writeAttribute(QStringLiteral("picture-rule"), band.pictureRule);
        if (!band.pictureAnchor.isEmpty())
            m_xml.writeAttribute(QStringLiteral("picture-anchor"), band.pictureAnchor);
        // A gap of 5 is the default and is left out.
        if (band.pictureGap != 5)
            length(QStringLiteral("picture-gap"), band.pictureGap);
        if (!band.tag.isEmpty())
            m_xml.writeAttribute(QStringLiteral("tag"), band.tag);
        for (const ReportObject &o : band.objects)
            writeObject(o);
        m_xml.writeEndElement();
    }

    void writeObject(const ReportObject &o)
    {
        // Only text with content and pictures with an image get an open element. Everything else
        // is self-closing, and the same `hasBody` flag decides the closing call at the end.
        const bool hasBody = (o.kind == ObjectKind::Text && !o.content.isEmpty()) ||
                             (o.kind == ObjectKind::Picture && !o.image.isNull());
        if (hasBody)
            m_xml.writeStartElement(elementName(o.kind));
        else
            m_xml.writeEmptyElement(elementName(o.kind));
        // Must follow the start tag directly, like the band's call, so that the object's line
        // matches what `itemLines` reads back.
        noteLine();
        if (!o.name.isEmpty())
            m_xml.writeAttribute(QStringLiteral("name"), o.name);
        // A line stores its geometry as two points and always writes its pen width. Other kinds
        // store a rectangle.
        if (o.kind == ObjectKind::Line) {
            length(QStringLiteral("x1"), o.line.x1());
            length(QStringLiteral("y1"), o.line.y1());
            length(QStringLiteral("x2"), o.line.x2());
            length(QStringLiteral("y2"), o.line.y2());
            length(QStringLiteral("pen-width"), o.penWidth);
            // Only dash and dot styles are named; every other pen style writes no "style".
            if (o.penStyle == Qt::DashLine)
                m_xml.writeAttribute(QStringLiteral("style"), QStringLiteral("dash"));
            else if (o.penStyle == Qt::DotLine)
                m_xml.writeAttribute(QStringLiteral("style"), QStringLiteral("dot"));
            if (o.frameColor != QColor(Qt::black))
                m_xml.writeAttribute(QStringLiteral("color"), colorText(o.frameColor));
        } else {
            length(QStringLiteral("left"), o.rect.left());
            length(QStringLiteral("top"), o.rect.top());
            length(QStringLiteral("width"), o.rect.width());
            length(QStringLiteral("height"), o.rect.height());
        }
        if (!o.visible)
            m_xml.writeAttribute(QStringLiteral("visible"), boolText(false));
        if (!o.visibleIf.isEmpty())
            m_xml.writeAttribute(QStringLiteral("visible-if"), o.visibleIf);
        if (!o.tag.isEmpty())
            m_xml.writeAttribute(QStringLiteral("tag"), o.tag);
        // The parser reads every attribute on every kind of object, so each
        // one that differs from its default is written whatever the kind.
        writeFrame(o);
        // A line has already written pen-width above. Other kinds write it only when it is not 1,
        // which avoids a duplicate attribute.
        if (o.kind != ObjectKind::Line && o.penWidth != 1.0)
            length(QStringLiteral("pen-width"), o.penWidth);
        writeTextAttributes(o);
        if (!o.source.isEmpty())
            m_xml.writeAttribute(QStringLiteral("source"), o.source);
        if (!o.fallback.isEmpty())
            m_xml.writeAttribute(QStringLiteral("fallback"), o.fallback);
        if (!o.fileExpr.isEmpty())
            m_xml.writeAttribute(QStringLiteral("file"), o.fileExpr);
        // Every picture states its fit. Other kinds state it only when it is not keep-aspect.
        if (o.kind == ObjectKind::Picture || o.fit != PictureFit::KeepAspect)
            m_xml.writeAttribute(QStringLiteral("fit"), fitName(o.fit));
        // The content becomes the element's character data, with escaping done by the XML stream.
        if (o.kind == ObjectKind::Text && !o.content.isEmpty())
            m_xml.writeCharacters(o.content);
        // The image is saved as PNG into memory and nested, base64-encoded, in a "data" child
        // element. That child is one level below the object, so `itemLines` does not count it.
        if (o.kind == ObjectKind::Picture && !o.image.isNull()) {
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            o.image.save(&png, "PNG");
            m_xml.writeStartElement(QStringLiteral("data"));
            m_xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
            m_xml.writeCharacters(QString::fromLatin1(png.data().toBase64()));
            m_xml.writeEndElement();
        }
        // Closes the element opened only when `hasBody` was true; self-closing elements need no
        // end call.
        if (hasBody)
            m_xml.writeEndElement();
    }

    void writeFrame(const ReportObject &o)
    {
        const QString frame = frameText(o);
        if (!frame.isEmpty())
            m_xml.writeAttribute(QStringLiteral("frame"), frame);
        // A frame width of 1 is the default and is omitted.
        if (o.frameWidth != 1.0)
            length(QStringLiteral("frame-width"), o.frameWidth);
        // A line's colour is its frame colour (written as "color" above).
        if (o.kind != ObjectKind::Line && o.frameColor != QColor(Qt::black))
            m_xml.writeAttribute(QStringLiteral("frame-color"), colorText(o.frameColor));
        // An invalid fill colour means no fill, so no attribute is written.
        if (o.fill.isValid())
            m_xml.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
    }

    void writeTextAttributes(const ReportObject &o)
    {
        // Object fonts are written relative to the page font, so an object that matches the page
        // writes no font attributes.
        writeFont(o.font, &m_report.page.font);
        // Lines skip "color" because their frame colour was already written under that attribute
        // name.
        if (o.kind != ObjectKind::Line && o.color != QColor(Qt::black))
            m_xml.writeAttribute(QStringLiteral("color"), colorText(o.color));
        if (o.hAlign != HAlign::Left)
            m_xml.writeAttribute(QStringLiteral("h-align"), hAlignName(o.hAlign));
        if (o.vAlign != VAlign::Top)
            m_xml.writeAttribute(QStringLiteral("v-align"), vAlignName(o.vAlign));
        if (!o.wordWrap)
            m_xml.writeAttribute(QStringLiteral("word-wrap"), boolText(false));
        if (o.stretch)
            m_xml.writeAttribute(QStringLiteral("stretch"), boolText(true));
        // A line spacing of 1.0 is the default and is omitted.
        if (o.lineSpacing != 1.0)
            m_xml.writeAttribute(QStringLiteral("line-spacing"), ReportTemplateWriter::number(o.lineSpacing));
        if (!o.format.isEmpty())
            m_xml.writeAttribute(QStringLiteral("format"), o.format);
    }

    const ReportTemplate &m_report;
    QList<int> *m_lines;
    QBuffer m_buffer;
    QXmlStreamWriter m_xml;
    qsizetype m_counted = 0;
    int m_lineCount = 0;
};

} // namespace

// Formats with exactly three decimals and then strips trailing zeros, but only after a point is
// present. For example, 2.5 gives "2.500" and then "2.5", 3 gives "3.000" and then "3", and
// 1.23456 rounds to "1.235".
QString ReportTemplateWriter::number(double value)
{
    QString text = QString::number(value, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative such as -0.0001 becomes "-0.000" and then "-0"; it is written as "0"
    // instead.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Any line numbers are appended to whatever `lines` already holds.
QByteArray ReportTemplateWriter::write(const ReportTemplate &report, QList<int> *lines)
{
    return Writer(report, lines).run();
}

} // namespace usws

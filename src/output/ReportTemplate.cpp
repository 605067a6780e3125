/*
 * Turns ".rptml" XML into a ReportTemplate through a private Parser that reads a QXmlStreamReader
 * once, top-down: run checks the root, readReport dispatches page, datasets and band elements,
 * readBand reads its object elements, and readObject reads attributes before readObjectBody
 * consumes the object's content. The helpers return false after storing a message through error();
 * run turns that message into a failure prefixed with the reader's current line, which it also
 * keeps in errorLine. Lengths pass through parseReportLength into template units. Band and object
 * names share one duplicate check. PageSetup conversions and the template lookups sit below the
 * parser.
 */
#include "ReportTemplate.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace usws {

namespace {

// Embedded pictures are refused above this pixel count (4096 × 4096 = 16,777,216). The count is
// checked from the image header before decoding.
constexpr int MaxEmbeddedPixels = 4096 * 4096;

// Width and height are in millimetres, portrait.
struct PaperSize
{
    const char *name;
    double w, h;
};
// Names match case-insensitively, and the table's spelling is what gets stored, so "letter" is
// kept as "Letter".
constexpr PaperSize Papers[] = {{"A3", 297, 420}, {"A4", 210, 297},         {"A5", 148, 210},
                                {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"16K", 195, 270}};

// An empty or unknown kind yields nullopt, which readBand turns into an error. The table is built
// on first use.
std::optional<BandKind> bandKindFrom(const QString &text)
{
    static const QHash<QString, BandKind> kinds = {{QStringLiteral("pageHeader"), BandKind::PageHeader},
                                                   {QStringLiteral("reportTitle"), BandKind::ReportTitle},
                                                   {QStringLiteral("columnHeader"), BandKind::ColumnHeader},
                                                   {QStringLiteral("masterData"), BandKind::MasterData},
                                                   {QStringLiteral("summary"), BandKind::Summary},
                                                   {QStringLiteral("pageFooter"), BandKind::PageFooter}};
    const auto it = kinds.constFind(text);
    if (it == kinds.constEnd())
        return std::nullopt;
    return *it;
}

// Empty text keeps the fallback. Any other text counts as true only when it is exactly "true", "1"
// or "yes", so "TRUE" or "no" both give false.
bool boolAttr(const QString &text, bool fallback)
{
    if (text.isEmpty())
        return fallback;
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes");
}

class Parser
{
public:
    explicit Parser(const QByteArray &xml)
        : m_xml(xml)
    {}

    // Only the root element is read at this level; readReport consumes the rest.
    Result<ReportTemplate> run()
    {
        // One root element; reading on past it would report a premature end.
        if (!m_xml.readNextStartElement())
            return fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("文件为空"));
        if (m_xml.name() != QLatin1String("report"))
            return fail(QStringLiteral("根元素不是 report"));
        const QXmlStreamAttributes a = m_xml.attributes();
        if (a.value(QLatin1String("format")) != QLatin1String("rptml"))
            return fail(QStringLiteral("不是 rptml 格式"));
        m_t.name = a.value(QLatin1String("name")).toString();
        if (!readReport())
            return fail(m_error);
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return m_t;
    }

private:
    // Stores the reader's line in errorLine for ReportTemplate::parse. An empty reason is replaced
    // by the reader's own error text, which covers readReport stopping on an XML error without
    // calling error().
    Result<ReportTemplate> fail(const QString &why)
    {
        errorLine = int(m_xml.lineNumber());
        return Result<ReportTemplate>::failure(QStringLiteral("报告格式第 %1 行: %2")
                                                   .arg(m_xml.lineNumber())
                                                   .arg(why.isEmpty() ? m_xml.errorString() : why));
    }

    // Returns false so that a check can stop its caller with a single `return error(...)`.
    bool error(const QString &why)
    {
        m_error = why;
        return false;
    }

    // Children of the root may come in any order and may repeat. Bands are appended in document
    // order, and a later page element changes the set-up again. Unknown elements are skipped
    // together with their contents.
    bool readReport()
    {
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page")) {
                if (!readPage())
                    return false;
            } else if (n == QLatin1String("datasets")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == QLatin1String("dataset"))
                        m_t.datasets << m_xml.attributes().value(QLatin1String("name")).toString();
                    // Moves past the dataset element (or any other child) so that the next
                    // readNextStartElement finds its sibling.
                    m_xml.skipCurrentElement();
                }
            } else if (n == QLatin1String("band")) {
                if (!readBand())
                    return false;
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return !m_xml.hasError();
    }

    // A missing or empty attribute succeeds and leaves `out` unchanged, so defaults such as
    // pictureGap 5 survive. Example: "10mm" stores 10 × 96 / 25.4 ≈ 37.8 units.
    bool length(const QXmlStreamAttributes &a, const char *name, double &out)
    {
        const QString text = a.value(QLatin1String(name)).toString();
        if (text.isEmpty())
            return true;
        const std::optional<double> v = parseReportLength(text);
        if (!v)
            return error(QStringLiteral("属性 %1 的长度无效: %2").arg(QLatin1String(name), text));
        out = *v;
        return true;
    }

    // Only attributes that are present change `font`, so an object starts from the page font and
    // overrides single parts. Example: font-size "12pt" becomes 12. Sizes must lie in (0, 400].
    bool readFont(const QXmlStreamAttributes &a, FontStyle &font)
    {
        if (a.hasAttribute(QLatin1String("font-family")))
            font.family = a.value(QLatin1String("font-family")).toString();
        if (a.hasAttribute(QLatin1String("font-size"))) {
            QString text = a.value(QLatin1String("font-size")).toString().trimmed();
            if (text.endsWith(QLatin1String("pt")))
                text.chop(2);
            bool ok = false;
            const double size = text.toDouble(&ok);
            if (!ok || size <= 0 || size > 400)
                return error(QStringLiteral("字号无效: ") + text);
            font.pointSize = size;
        }
        font.bold = boolAttr(a.value(QLatin1String("font-bold")).toString(), font.bold);
        font.italic = boolAttr(a.value(QLatin1String("font-italic")).toString(), font.italic);
        font.underline = boolAttr(a.value(QLatin1String("font-underline")).toString(), font.underline);
        return true;
    }

    // Reads page attributes into m_t.page. The paper loop does not stop at a match, but the table
    // names differ, so at most one entry matches.
    bool readPage()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        PageSetup &p = m_t.page;
        const QString paper = a.value(QLatin1String("paper")).toString();
        if (!paper.isEmpty()) {
            bool found = false;
            for (const PaperSize &s : Papers) {
                if (paper.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                    p.paper = QLatin1String(s.name);
                    p.paperMm = QSizeF(s.w, s.h);
                    found = true;
                }
            }
            if (!found)
                return error(QStringLiteral("未知纸张: ") + paper);
        }
        // Any orientation other than exactly "landscape", including a missing one, resets the page
        // to portrait.
        p.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
        const QString margins = a.value(QLatin1String("margins")).toString();
        if (!margins.isEmpty()) {
            const QStringList parts = margins.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QList<double> mm;
            for (const QString &part : parts) {
                const std::optional<double> v = parseReportLength(part);
                if (!v)
                    return error(QStringLiteral("页边距无效: ") + margins);
                // Margins are parsed as lengths in units and then converted back to millimetres; a
                // plain "20" is 20 units ≈ 5.29 mm.
                mm << *v / ReportUnits::PerMm;
            }
            // Example: "10mm 5mm 10mm 15mm" gives left 15, top 10, right 5, bottom 10. Two or
            // three values are rejected.
            if (mm.size() == 1)
                p.marginsMm = QMarginsF(mm[0], mm[0], mm[0], mm[0]);
            else if (mm.size() == 4) // top right bottom left, as in CSS
                p.marginsMm = QMarginsF(mm[3], mm[0], mm[1], mm[2]);
            else
                return error(QStringLiteral("页边距无效: ") + margins);
        }
        if (!readFont(a, p.font))
            return false;
        // Child elements of page are ignored; skipping to its end lets readReport continue with
        // the siblings.
        m_xml.skipCurrentElement();
        return true;
    }

    // Reads one band. Its kind is required, and its picture rule may only be empty or "grid6".
    // Each child element must be an object: readObject and readObjectBody consume it through its
    // end tag, so the loop's next read finds the following sibling.
    bool readBand()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportBand band;
        const std::optional<BandKind> kind = bandKindFrom(a.value(QLatin1String("kind")).toString());
        if (!kind)
            return error(QStringLiteral("未知的带区类型: ") + a.value(QLatin1String("kind")).toString());
        band.kind = *kind;
        band.name = a.value(QLatin1String("name")).toString();
        if (!uniqueName(band.name))
            return false;
        if (!length(a, "height", band.height) || !length(a, "picture-gap", band.pictureGap))
            return false;
        band.allowSplit = boolAttr(a.value(QLatin1String("allow-split")).toString(), false);
        band.dataset = a.value(QLatin1String("dataset")).toString();
        band.pictureRule = a.value(QLatin1String("picture-rule")).toString();
        band.pictureAnchor = a.value(QLatin1String("picture-anchor")).toString();
        band.tag = a.value(QLatin1String("tag")).toString();
        if (!band.pictureRule.isEmpty() && band.pictureRule != QLatin1String("grid6"))
            return error(QStringLiteral("未知的图片规则: ") + band.pictureRule);
        while (m_xml.readNextStartElement()) {
            ReportObject object;
            if (!readObject(object))
                return false;
            band.objects << object;
        }
        m_t.bands << band;
        return !m_xml.hasError();
    }

    // Band and object names share one set across the whole template. Empty names are never
    // recorded, so any number of unnamed items is allowed.
    bool uniqueName(const QString &name)
    {
        if (name.isEmpty())
            return true;
        if (m_names.contains(name))
            return error(QStringLiteral("名称重复: ") + name);
        m_names.insert(name);
        return true;
    }

    // Reads one object; its element name picks the kind.
    bool readObject(ReportObject &o)
    {
        const auto n = m_xml.name();
        if (n == QLatin1String("text"))
            o.kind = ObjectKind::Text;
        else if (n == QLatin1String("rich"))
            o.kind = ObjectKind::Rich;
        else if (n == QLatin1String("picture"))
            o.kind = ObjectKind::Picture;
        else if (n == QLatin1String("line"))
            o.kind = ObjectKind::Line;
        else if (n == QLatin1String("rect"))
            o.kind = ObjectKind::Rect;
        else
            return error(QStringLiteral("未知的对象: ") + n.toString());

        const QXmlStreamAttributes a = m_xml.attributes();
        o.name = a.value(QLatin1String("name")).toString();
        if (!uniqueName(o.name))
            return false;
        double left = 0, top = 0, width = 0, height = 0;
        if (!length(a, "left", left) || !length(a, "top", top) || !length(a, "width", width) ||
            !length(a, "height", height) || !length(a, "frame-width", o.frameWidth) ||
            !length(a, "pen-width", o.penWidth))
            return false;
        o.rect = QRectF(left, top, width, height);
        o.visible = boolAttr(a.value(QLatin1String("visible")).toString(), true);
        o.visibleIf = a.value(QLatin1String("visible-if")).toString();
        o.tag = a.value(QLatin1String("tag")).toString();
        readFrame(a, o);
        // The object's font is copied from the page font as it stands at this point, so only a
        // page element that comes before the band is inherited.
        o.font = m_t.page.font;
        if (!readFont(a, o.font))
            return false;
        // QColor gives an invalid colour for a name it cannot read; the text is not checked
        // further.
        if (a.hasAttribute(QLatin1String("color")))
            o.color = QColor(a.value(QLatin1String("color")).toString());
        o.hAlign = hAlignFrom(a.value(QLatin1String("h-align")).toString());
        o.vAlign = vAlignFrom(a.value(QLatin1String("v-align")).toString());
        o.wordWrap = boolAttr(a.value(QLatin1String("word-wrap")).toString(), true);
        o.stretch = boolAttr(a.value(QLatin1String("stretch")).toString(), false);
        // The value is clamped to [0.5, 5]; non-numeric text reads as 0 and becomes 0.5.
        if (a.hasAttribute(QLatin1String("line-spacing")))
            o.lineSpacing = qBound(0.5, a.value(QLatin1String("line-spacing")).toDouble(), 5.0);
        o.format = a.value(QLatin1String("format")).toString();
        o.source = a.value(QLatin1String("source")).toString();
        o.fallback = a.value(QLatin1String("fallback")).toString();
        o.fileExpr = a.value(QLatin1String("file")).toString();
        o.fit = fitFrom(a.value(QLatin1String("fit")).toString());
        // For a line, the endpoints replace left/top/width/height with their bounding box.
        // Example: (10,5)–(2,5) gives a rect from (2,5) to (10,5) with zero height. The line
        // colour (frameColor) is black unless "color" is given, and it overrides any frame-color.
        if (o.kind == ObjectKind::Line) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (!length(a, "x1", x1) || !length(a, "y1", y1) || !length(a, "x2", x2) || !length(a, "y2", y2))
                return false;
            o.line = QLineF(x1, y1, x2, y2);
            o.rect = QRectF(QPointF(qMin(x1, x2), qMin(y1, y2)), QPointF(qMax(x1, x2), qMax(y1, y2)));
            const QString style = a.value(QLatin1String("style")).toString();
            o.penStyle = style == QLatin1String("dash")  ? Qt::DashLine
                         : style == QLatin1String("dot") ? Qt::DotLine
                                                         : Qt::SolidLine;
            if (!a.hasAttribute(QLatin1String("color")))
                o.frameColor = Qt::black;
            else
                o.frameColor = o.color;
        }
        return readObjectBody(o);
    }

    // Reads tokens up to this object's own end tag. Nested elements are skipped whole, so their
    // end tags never reach the loop; the exception is <data> inside a picture, which readEmbedded
    // reads to its end. Character data is collected, but only a Text object keeps it, trimmed.
    bool readObjectBody(ReportObject &o)
    {
        QString text;
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::Characters) {
                text += m_xml.text();
            } else if (t == QXmlStreamReader::StartElement) {
                if (m_xml.name() == QLatin1String("data") && o.kind == ObjectKind::Picture) {
                    if (!readEmbedded(o))
                        return false;
                } else {
                    m_xml.skipCurrentElement();
                }
            } else if (t == QXmlStreamReader::EndElement) {
                break;
            }
        }
        if (o.kind == ObjectKind::Text)
            o.content = text.trimmed();
        return !m_xml.hasError();
    }

    // The element text is read through its end tag and then base64-decoded.
    bool readEmbedded(ReportObject &o)
    {
        if (m_xml.attributes().value(QLatin1String("encoding")) != QLatin1String("base64"))
            return error(QStringLiteral("图片数据只支持 base64"));
        const QByteArray bytes = QByteArray::fromBase64(m_xml.readElementText().toLatin1());
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The size comes from the header before anything is decoded, and the product is taken in
        // qint64 so that 50000 × 50000 cannot overflow int.
        if (!size.isValid() || qint64(size.width()) * size.height() > MaxEmbeddedPixels)
            return error(QStringLiteral("图片数据无效: ") + o.name);
        o.image = reader.read();
        if (o.image.isNull())
            return error(QStringLiteral("图片数据无效: ") + o.name);
        return true;
    }

    // "all" sets every side, while empty or "none" leaves the sides as they are. Otherwise the
    // text is a comma list of l, t, r and b, and letters it does not know are ignored. Example:
    // "l,b" sets left and bottom in the order left, top, right, bottom.
    static void readFrame(const QXmlStreamAttributes &a, ReportObject &o)
    {
        const QString frame = a.value(QLatin1String("frame")).toString();
        if (frame == QLatin1String("all")) {
            for (bool &side : o.frame)
                side = true;
        } else if (!frame.isEmpty() && frame != QLatin1String("none")) {
            const QStringList sides = frame.split(QLatin1Char(','), Qt::SkipEmptyParts);
            o.frame[0] = sides.contains(QLatin1String("l"));
            o.frame[1] = sides.contains(QLatin1String("t"));
            o.frame[2] = sides.contains(QLatin1String("r"));
            o.frame[3] = sides.contains(QLatin1String("b"));
        }
        if (a.hasAttribute(QLatin1String("frame-color")))
            o.frameColor = QColor(a.value(QLatin1String("frame-color")).toString());
        if (a.hasAttribute(QLatin1String("fill")))
            o.fill = QColor(a.value(QLatin1String("fill")).toString());
    }

    // Empty or unknown text falls back to Left; vAlignFrom falls back to Top and fitFrom to
    // KeepAspect in the same way.
    static HAlign hAlignFrom(const QString &t)
    {
        if (t == QLatin1String("center"))
            return HAlign::Center;
        if (t == QLatin1String("right"))
            return HAlign::Right;
        if (t == QLatin1String("justify"))
            return HAlign::Justify;
        return HAlign::Left;
    }

    static VAlign vAlignFrom(const QString &t)
    {
        if (t == QLatin1String("center"))
            return VAlign::Center;
        if (t == QLatin1String("bottom"))
            return VAlign::Bottom;
        return VAlign::Top;
    }

    static PictureFit fitFrom(const QString &t)
    {
        if (t == QLatin1String("stretch"))
            return PictureFit::Stretch;
        if (t == QLatin1String("center"))
            return PictureFit::Center;
        if (t == QLatin1String("width"))
            return PictureFit::Width;
        if (t == QLatin1String("none"))
            return PictureFit::None;
        return PictureFit::KeepAspect;
    }

public:
    // Set only by fail, so it stays 0 after a successful run.
    int errorLine = 0;

private:
    QXmlStreamReader m_xml;
    ReportTemplate m_t;
    // Every non-empty band and object name seen so far, for the duplicate check.
    QSet<QString> m_names;
    QString m_error;
};

} // namespace

// Accepts an optional minus sign, digits, an optional fraction and an optional lower-case unit,
// with spaces allowed around them. Example: "2.5cm" gives 2.5 × 96 / 2.54 ≈ 94.49 and "12pt" gives
// 16. ".5", "1e3" and "5MM" are rejected, and text without a unit is already in template units.
std::optional<double> parseReportLength(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?[0-9]+(?:\\.[0-9]+)?)\\s*(mm|cm|pt)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("mm"))
        return v * ReportUnits::PerMm;
    if (unit == QLatin1String("cm"))
        return v * ReportUnits::PerCm;
    if (unit == QLatin1String("pt"))
        return v * ReportUnits::PerPoint;
    return v;
}

// Gives back the attribute text that bandKindFrom accepts, or an empty string for a value outside
// the enum.
QString bandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::PageHeader:
        return QStringLiteral("pageHeader");
    case BandKind::ReportTitle:
        return QStringLiteral("reportTitle");
    case BandKind::ColumnHeader:
        return QStringLiteral("columnHeader");
    case BandKind::MasterData:
        return QStringLiteral("masterData");
    case BandKind::Summary:
        return QStringLiteral("summary");
    case BandKind::PageFooter:
        return QStringLiteral("pageFooter");
    }
    return {};
}

// Example: A4 portrait, 210 × 297 mm, is about 793.7 × 1122.5 units; landscape swaps the two.
QSizeF PageSetup::pageSize() const
{
    const QSizeF mm = landscape ? paperMm.transposed() : paperMm;
    return mm * ReportUnits::PerMm;
}

QMarginsF PageSetup::margins() const
{
    return marginsMm * ReportUnits::PerMm;
}

// Example: A4 portrait with the default 10 mm margins gives 793.7 − 2 × 37.8 ≈ 718.1 units.
double PageSetup::contentWidth() const
{
    const QMarginsF m = margins();
    return pageSize().width() - m.left() - m.right();
}

Result<ReportTemplate> ReportTemplate::parse(const QByteArray &xml, int *errorLine)
{
    Parser parser(xml);
    Result<ReportTemplate> parsed = parser.run();
    // A success writes 0, so a stale line from an earlier call cannot remain.
    if (errorLine)
        *errorLine = parsed ? 0 : parser.errorLine;
    return parsed;
}

Result<ReportTemplate> ReportTemplate::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<ReportTemplate>::failure(QStringLiteral("无法打开报告格式文件: ") + path);
    // The size is checked after opening and before reading, so files over 16 MiB are never read
    // into memory.
    if (file.size() > ReportTemplate::MaxFileBytes)
        return Result<ReportTemplate>::failure(QStringLiteral("报告格式文件过大: ") + path);
    return parse(file.readAll());
}

// Searches bands, then their objects, in order and returns the first match, or null.
ReportObject *ReportTemplate::findObject(const QString &objectName)
{
    for (ReportBand &b : bands)
        for (ReportObject &o : b.objects)
            if (o.name == objectName)
                return &o;
    return nullptr;
}

const ReportObject *ReportTemplate::findObject(const QString &objectName) const
{
    // Reuses the non-const search; the pointer returned stays const.
    return const_cast<ReportTemplate *>(this)->findObject(objectName);
}

ReportBand *ReportTemplate::findBand(const QString &bandName)
{
    for (ReportBand &b : bands)
        if (b.name == bandName)
            return &b;
    return nullptr;
}

// The pointers point into the bands' vectors and become invalid once those vectors change size.
QVector<ReportObject *> ReportTemplate::allObjects()
{
    QVector<ReportObject *> all;
    for (ReportBand &b : bands)
        for (ReportObject &o : b.objects)
            all << &o;
    return all;
}

} // namespace usws

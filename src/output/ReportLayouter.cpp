/*
 * Turns a template bound to field values into pages of positioned items. layoutBand lays out one
 * band alone: it measures text on a fixed-resolution image, lets stretched objects grow and pushes
 * down the objects below them. Paginator stacks the body bands down the pages. It repeats the page
 * header and the last printed column header on each new page, splits bands that allow it, and adds
 * the page footers once all pages exist. layout paginates once with a total of 1, and runs again
 * with the real count only when the template mentions the total and more than one page came out.
 */
#include "ReportLayouter.h"

#include "authoring/RtfCodec.h"
#include "core/AppLog.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace usws {

namespace {

// Pixels of the measuring device per report unit; every measured length is divided by it again to
// return to units.
constexpr double Scale = ReportLayouter::MeasureDpi / ReportUnits::PerInch;

// The paint device every text is measured on.
const QImage &measureDevice()
{
    // Built once on first use; a 1x1 image is enough because only its resolution feeds the font
    // metrics. 1200 dpi / 0.0254 m per inch gives about 47244 dots per metre.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(ReportLayouter::MeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Unhinted so glyph advances follow the font design rather than the pixel grid, keeping line
// breaks independent of the painting device.
QFont measureFont(const FontStyle &fontStyle)
{
    QFont font(fontStyle.family);
    font.setPointSizeF(fontStyle.pointSize);
    font.setBold(fontStyle.bold);
    font.setItalic(fontStyle.italic);
    font.setUnderline(fontStyle.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// One text object split into line items; height is in report units.
struct LaidText
{
    QVector<PageItem> lines; // relative to the object's top-left
    double height = 0;
};

Qt::Alignment alignmentOf(HAlign a)
{
    switch (a) {
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    default:
        // Justified text would need per-glyph spacing on every device; it is
        // set flush left so that all devices agree.
        return Qt::AlignLeft;
    }
}

// Splits the text at CR LF, CR or LF, lays each paragraph out at the object width and stacks the
// lines top to bottom. Each line is its measured height times lineSpacing, so a 20-unit line at
// spacing 1.5 takes 30 units. Blank lines still yield an item without runs, so they keep their
// vertical space.
LaidText layoutPlain(const ReportObject &o, const QString &text)
{
    LaidText out;
    const QFont font = measureFont(o.font);
    QTextOption option(alignmentOf(o.hAlign));
    // Without word wrap a paragraph stays one line however wide; with it, a word longer than the
    // width is broken inside the word.
    option.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    const double width = o.rect.width() * Scale;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList paragraphs = text.split(breaks);
    double y = 0;
    for (const QString &para : paragraphs) {
        QTextLayout layout(para, font, &measureDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        // Every line gets the full object width; createLine returns an invalid line once the
        // paragraph's text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double h = line.height() / Scale * o.lineSpacing;
            PageItem item;
            item.kind = PageItem::Kind::TextLine;
            item.object = o.name;
            item.rect = QRectF(0, y, o.rect.width(), h);
            const QString part = para.mid(line.textStart(), line.textLength());
            if (!part.trimmed().isEmpty()) {
                TextRun run;
                run.text = part;
                // cursorToX at the line's start already includes the offset that centre or right
                // alignment gives; the y is the line top plus its ascent.
                run.baseline = QPointF(line.cursorToX(line.textStart()) / Scale, y + line.ascent() / Scale);
                run.font = o.font;
                run.color = o.color;
                item.runs << run;
            }
            out.lines << item;
            y += h;
        }
    }
    out.height = y;
    return out;
}

// Family and size come from the fragment only when it sets them, otherwise from the object; bold,
// italic and underline always come from the fragment.
FontStyle specOf(const QTextCharFormat &format, const FontStyle &base)
{
    FontStyle fontStyle = base;
    const QFont f = format.font();
    if (!f.family().isEmpty())
        fontStyle.family = f.family();
    if (f.pointSizeF() > 0)
        fontStyle.pointSize = f.pointSizeF();
    fontStyle.bold = f.bold();
    fontStyle.italic = f.italic();
    fontStyle.underline = f.underline();
    return fontStyle;
}

// A value that looks like RTF but fails to read falls through to the HTML or plain path. HTML is
// used only when Qt's heuristic finds markup and the trimmed value starts with '<', so text with a
// tag in mid-sentence stays plain.
void fillDocument(QTextDocument &doc, const QString &value)
{
    if (RtfCodec::looksLikeRtf(value)) {
        if (RtfCodec::read(RtfCodec::bytesFromText(value), &doc))
            return;
    }
    if (Qt::mightBeRichText(value) && value.trimmed().startsWith(QLatin1Char('<')))
        doc.setHtml(value);
    else
        doc.setPlainText(value);
}

// Lays the value out in a QTextDocument measured on the same device and walks every line of every
// block. Each line becomes one item, with one run per character fragment overlapping the line, so
// mixed fonts and colours survive. Height is the greatest line bottom rather than a sum, because
// block positions come from the document layout, including paragraph spacing.
LaidText layoutRich(const ReportObject &o, const QString &value)
{
    LaidText out;
    QTextDocument doc;
    doc.setUseDesignMetrics(true);
    // setPaintDevice takes a non-const pointer, hence the const_cast on the shared image.
    doc.documentLayout()->setPaintDevice(const_cast<QImage *>(&measureDevice()));
    // Zero margin so that line positions start at the object's top-left, as in layoutPlain.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(measureFont(o.font));
    fillDocument(doc, value);
    if (o.forceFontSize) {
        // mergeCharFormat replaces only the point size and keeps each fragment's family, weight
        // and colour.
        QTextCursor all(&doc);
        all.select(QTextCursor::Document);
        QTextCharFormat size;
        size.setFontPointSize(o.font.pointSize);
        all.mergeCharFormat(size);
    }
    // Trailing empty paragraphs of the editors would push the next object down.
    while (doc.blockCount() > 1 && doc.lastBlock().text().trimmed().isEmpty()) {
        // The cursor starts at the last block, steps back over the paragraph separator and selects
        // to the end, deleting the block with its separator; the loop keeps at least one block.
        QTextCursor c(doc.lastBlock());
        c.movePosition(QTextCursor::PreviousCharacter);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // The width is set after all content changes, so the layout read below is of the final text.
    doc.setTextWidth(o.rect.width() * Scale);
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    double bottom = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QTextLayout *bl = block.layout();
        const QString text = block.text();
        for (int i = 0; i < bl->lineCount(); ++i) {
            const QTextLine line = bl->lineAt(i);
            const double top = (origin.y() + line.y()) / Scale;
            const double h = line.height() / Scale * o.lineSpacing;
            PageItem item;
            item.kind = PageItem::Kind::TextLine;
            item.object = o.name;
            item.rect = QRectF(0, top, o.rect.width(), h);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                // fs is the fragment's start within the block; s and e clip the fragment to this
                // line, and fragments lying wholly outside it are skipped.
                const int fs = frag.position() - block.position();
                const int s = qMax(fs, lineStart);
                const int e = qMin(fs + frag.length(), lineEnd);
                if (s >= e)
                    continue;
                QString part = text.mid(s, e - s);
                // Soft line breaks and the placeholder for embedded objects have no printable
                // glyph, so they are dropped from the run text.
                part.remove(QChar::LineSeparator);
                part.remove(QChar::ObjectReplacementCharacter);
                if (part.trimmed().isEmpty())
                    continue;
                TextRun run;
                run.text = part;
                // origin.x adds the block's own left offset to the x of the fragment's start
                // within the line.
                run.baseline = QPointF((origin.x() + line.cursorToX(s)) / Scale, top + line.ascent() / Scale);
                run.font = specOf(frag.charFormat(), o.font);
                const QBrush fg = frag.charFormat().foreground();
                // A fragment without its own foreground brush takes the object's colour.
                run.color = fg.style() == Qt::NoBrush ? o.color : fg.color();
                item.runs << run;
            }
            out.lines << item;
            bottom = qMax(bottom, top + h);
        }
    }
    out.height = bottom;
    return out;
}

// Stretch fills the box; Center and None keep the natural size, centred or at the top-left; Width
// keeps the box width and scales the height, so a 200x100 image in a 400-wide box becomes 400x200
// and may pass the box bottom. KeepAspect, and any value no case matches, reaches the scaling
// below.
QRectF pictureRect(const QRectF &box, const QImage &image, PictureFit fit)
{
    const QSizeF natural = image.size(); // one pixel per unit, as at 96 dpi
    switch (fit) {
    case PictureFit::Stretch:
        return box;
    case PictureFit::Center: {
        QRectF r(QPointF(), natural);
        r.moveCenter(box.center());
        return r;
    }
    case PictureFit::None:
        return QRectF(box.topLeft(), natural);
    case PictureFit::Width: {
        // qMax keeps a zero-width image from dividing by zero.
        const double h = natural.height() * box.width() / qMax(1.0, natural.width());
        return QRectF(box.left(), box.top(), box.width(), h);
    }
    case PictureFit::KeepAspect:
        break;
    }
    // The largest size of the same aspect that fits, centred: 200x100 in a 100x100 box becomes
    // 100x50 with 25 free above and below.
    const QSizeF scaled = natural.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF r(QPointF(), scaled);
    r.moveCenter(box.center());
    return r;
}

struct LaidBand
{
    // Design height plus any growth of stretched objects; stays the rule's height for grid6 bands.
    double height = 0;
    QVector<PageItem> items; // in band coordinates
};

PageItem boxItem(const ReportObject &o, const QRectF &rect)
{
    PageItem box;
    box.kind = PageItem::Kind::Box;
    box.object = o.name;
    box.rect = rect;
    box.fill = o.fill;
    box.color = o.frameColor;
    box.penWidth = o.frameWidth;
    // Four side flags, in paintBox's order: left, top, right, bottom.
    std::copy(std::begin(o.frame), std::end(o.frame), std::begin(box.frame));
    return box;
}

// Only called for Text and Rich objects; a Rich object shows its expanded source, or the expanded
// fallback when the source is blank.
QString textOf(const ReportObject &o, const ReportFields &fields)
{
    if (o.kind == ObjectKind::Text)
        return fields.expand(o.content);
    const QString source = fields.expand(o.source);
    return source.trimmed().isEmpty() ? fields.expand(o.fallback) : source;
}

// The band is taken by value, so the picture rule changes only this copy and never the template.
// Objects are measured first, then shifted by the growth above them, then emitted in band
// coordinates.
LaidBand layoutBand(ReportBand band, const ReportFields &fields, double width, double room = 0)
{
    const bool ruled = band.pictureRule == QLatin1String("grid6");
    if (ruled)
        ReportLayouter::applyPictureRule(band, width, room);

    struct Placed
    {
        const ReportObject *object;
        LaidText text;
        double growth = 0;
        double shift = 0;
    };
    QVector<Placed> placed;
    for (const ReportObject &o : band.objects) {
        // A hidden object, or one whose visibleIf condition fails, is left out and pushes nothing
        // down.
        if (!o.visible || !fields.condition(o.visibleIf))
            continue;
        Placed p{&o, {}, 0, 0};
        if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Rich) {
            const QString value = textOf(o, fields);
            p.text = o.kind == ObjectKind::Text ? layoutPlain(o, value) : layoutRich(o, value);
            if (o.stretch)
                p.growth = qMax(0.0, p.text.height - o.rect.height());
        } else if (o.kind == ObjectKind::Picture && o.stretch && o.fit == PictureFit::Width && !o.image.isNull()) {
            // Only the Width fit can grow taller than its box, so only it stretches a picture.
            p.growth = qMax(0.0, pictureRect(o.rect, o.image, o.fit).height() - o.rect.height());
        }
        placed << p;
    }
    // A stretched object pushes down everything that starts below its design bottom.
    double extra = 0;
    // Each object is pushed down by the growth of every other growing object whose design bottom
    // lies at or above its top, within half a unit. For example, A at 0..20 that grows by 10 moves
    // B at 20..30 down by 10. The band grows by the largest shift plus growth of any object that
    // starts inside it, or of any object when the band height is 0.
    for (Placed &p : placed) {
        for (const Placed &q : placed) {
            if (&q != &p && q.growth > 0 && q.object->rect.bottom() <= p.object->rect.top() + 0.5)
                p.shift += q.growth;
        }
        if (p.object->rect.top() < band.height || band.height <= 0)
            extra = qMax(extra, p.shift + p.growth);
    }

    LaidBand out;
    // For grid6 the rule has already fixed the height, so growth adds nothing to it.
    out.height = band.height + (ruled ? 0 : extra);
    for (const Placed &p : placed) {
        const ReportObject &o = *p.object;
        // The design rect is moved down by the shift and lengthened by the growth.
        const QRectF rect = o.rect.translated(0, p.shift).adjusted(0, 0, 0, p.growth);
        // Objects lying wholly below the band are not printed; objects partly
        // below are printed whole.
        if (rect.top() >= out.height && out.height > 0)
            continue;
        if (o.kind == ObjectKind::Line) {
            PageItem line;
            line.kind = PageItem::Kind::Line;
            line.object = o.name;
            // A line moves with the shift but is never lengthened.
            line.line = o.line.translated(0, p.shift);
            line.rect = rect;
            line.penWidth = o.penWidth;
            line.penStyle = o.penStyle;
            line.color = o.frameColor;
            out.items << line;
            continue;
        }
        // A Rect object always yields a box item, even without fill or frame; for other kinds the
        // box precedes the content so that its fill lies beneath.
        if (o.fill.isValid() || o.hasFrame() || o.kind == ObjectKind::Rect)
            out.items << boxItem(o, rect);
        if (o.kind == ObjectKind::Picture) {
            if (o.image.isNull())
                continue;
            PageItem pic;
            pic.kind = PageItem::Kind::Picture;
            pic.object = o.name;
            pic.rect = rect;
            pic.image = o.image;
            pic.imageFile = o.imageFile;
            pic.imageRect = pictureRect(rect, o.image, o.fit);
            out.items << pic;
            continue;
        }
        if (o.kind != ObjectKind::Text && o.kind != ObjectKind::Rich)
            continue;
        double offset = 0;
        // Vertical alignment applies only when the text is shorter than its rect; overflowing text
        // starts at the top.
        const double free = rect.height() - p.text.height;
        if (free > 0 && o.vAlign == VAlign::Center)
            offset = free / 2;
        else if (free > 0 && o.vAlign == VAlign::Bottom)
            offset = free;
        bool first = true;
        for (PageItem line : p.text.lines) {
            // A fixed-size object clips its text at a line boundary.
            if (!first && line.rect.top() + offset >= rect.height() - 0.01)
                break;
            first = false;
            const QPointF d(rect.left(), rect.top() + offset);
            line.rect.translate(d);
            for (TextRun &run : line.runs)
                run.baseline += d;
            out.items << line;
        }
    }
    return out;
}

// Body bands run title, column header, master data, summary; other kinds come last, and the stable
// sort keeps template order within each rank.
int bandOrder(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return 0;
    case BandKind::ColumnHeader:
        return 1;
    case BandKind::MasterData:
        return 2;
    case BandKind::Summary:
        return 3;
    default:
        return 9;
    }
}

// Moves every geometry field, so one helper serves items of any kind.
void translateItem(PageItem &item, double dx, double dy)
{
    const QPointF d(dx, dy);
    item.rect.translate(d);
    item.imageRect.translate(d);
    item.line.translate(d);
    for (TextRun &run : item.runs)
        run.baseline += d;
}

// Holds its own copy of the fields so that it can set page, totalPages and dataset rows freely;
// the template is held by reference and must outlive it. If a template has several page headers or
// footers, the last of each kind is used.
class Paginator
{
public:
    Paginator(const ReportTemplate &t, const ReportFields &fields)
        : m_t(t)
        , m_fields(fields)
        , m_margins(t.page.margins())
        , m_page(t.page.pageSize())
        , m_width(t.page.contentWidth())
    {
        for (const ReportBand &b : t.bands) {
            if (b.kind == BandKind::PageHeader)
                m_header = &b;
            else if (b.kind == BandKind::PageFooter)
                m_footer = &b;
            else
                m_body << &b;
        }
        std::stable_sort(m_body.begin(), m_body.end(), [](const ReportBand *a, const ReportBand *b) {
            return bandOrder(a->kind) < bandOrder(b->kind);
        });
    }

    // Each run starts again from empty output. m_bottom is the lowest y body content may reach:
    // page height, less the bottom margin, less the footer height. m_columnHeader is cleared so
    // that a second run does not repeat titles on its first page.
    RenderedReport run(int totalPages)
    {
        m_fields.totalPages = totalPages;
        m_out = RenderedReport();
        m_out.pageSize = m_page;
        m_out.paper = m_t.page.paper;
        m_out.landscape = m_t.page.landscape;
        m_bottom = m_page.height() - m_margins.bottom() - (m_footer ? m_footer->height : 0);
        m_columnHeader = nullptr;
        startPage();
        for (const ReportBand *band : m_body) {
            // When hasRows reports no rows for the dataset, the band falls through and is laid out
            // once like any other band.
            if (band->kind == BandKind::MasterData && m_fields.hasRows(band->dataset)) {
                // One band per row of a list; no rows, no band.
                for (const QVariantMap &row : m_fields.rows(band->dataset)) {
                    m_fields.setDataset(band->dataset, row);
                    // The number of pages so far is the current page's 1-based number.
                    m_fields.page = int(m_out.pages.size());
                    // The room passed is the full body height of a page, which lets the picture
                    // rule shrink pictures to fit.
                    place(layoutBand(*band, m_fields, m_width, m_bottom - m_bodyTop), band->allowSplit);
                }
                continue;
            }
            m_fields.page = int(m_out.pages.size());
            place(layoutBand(*band, m_fields, m_width, m_bottom - m_bodyTop), band->allowSplit);
            // The column titles of a list stand again at the top of every later page.
            if (band->kind == BandKind::ColumnHeader)
                m_columnHeader = band;
        }
        finishFooters();
        return m_out;
    }

private:
    // Appends a page, lays out the header at the top margin and then the repeated column titles,
    // and records where the body starts.
    void startPage()
    {
        m_out.pages << RenderedPage();
        m_y = m_margins.top();
        if (m_header) {
            m_fields.page = int(m_out.pages.size());
            const LaidBand header = layoutBand(*m_header, m_fields, m_width);
            put(header.items, m_y);
            m_y += header.height;
        }
        if (m_columnHeader) {
            const LaidBand titles = layoutBand(*m_columnHeader, m_fields, m_width);
            put(titles.items, m_y);
            m_y += titles.height;
        }
        m_bodyTop = m_y;
    }

    // Items are copies, shifted by the left margin and the given top into page coordinates of the
    // last page.
    void put(const QVector<PageItem> &items, double top)
    {
        for (PageItem item : items) {
            translateItem(item, m_margins.left(), top);
            m_out.pages.last().items << item;
        }
    }

    void place(LaidBand band, bool allowSplit)
    {
        // The guard caps the loop at 1000 passes, so a band that can never fit cannot loop
        // forever.
        for (int guard = 0; guard < 1000; ++guard) {
            const double room = m_bottom - m_y;
            // The 0.01 tolerance keeps rounding errors from forcing a needless page break.
            if (band.height <= room + 0.01) {
                put(band.items, m_y);
                m_y += band.height;
                return;
            }
            if (!allowSplit) {
                // Below the body top a fresh page gives more room; at the body top a new page
                // would gain nothing.
                if (m_y > m_bodyTop + 0.01) {
                    startPage();
                    continue;
                }
                // Taller than a whole page: printed as far as it goes.
                put(band.items, m_y);
                m_y += band.height;
                return;
            }
            // Split at the first content item that does not fit.
            double cut = band.height;
            // The cut is the top of the earliest content item whose bottom passes the room; frames
            // are ignored. For lines at 0..20, 20..40 and 40..60 with room 45, the cut is 40 and
            // the third line moves on.
            for (const PageItem &item : band.items)
                if (!item.decoration() && item.rect.bottom() > room + 0.01)
                    cut = qMin(cut, item.rect.top());
            // A cut near 0 means the first content item itself does not fit.
            if (cut <= 0.01) {
                if (m_y > m_bodyTop + 0.01) {
                    startPage();
                    continue;
                }
                cut = room; // a single line taller than the page
            }
            LaidBand rest;
            rest.height = band.height - cut;
            QVector<PageItem> now;
            // Frames are split at the cut with a part on each page; content starting before the
            // cut stays whole; the rest moves up by the cut onto the next page.
            for (const PageItem &item : band.items) {
                if (item.decoration()) {
                    // Frames follow their text onto both pages.
                    if (item.rect.top() < cut) {
                        PageItem part = item;
                        part.rect.setBottom(qMin(item.rect.bottom(), cut));
                        now << part;
                    }
                    if (item.rect.bottom() > cut) {
                        PageItem part = item;
                        part.rect.setTop(qMax(item.rect.top(), cut));
                        translateItem(part, 0, -cut);
                        rest.items << part;
                    }
                } else if (item.rect.top() < cut - 0.01) {
                    now << item;
                } else {
                    PageItem moved = item;
                    translateItem(moved, 0, -cut);
                    rest.items << moved;
                }
            }
            put(now, m_y);
            startPage();
            // The remainder is retried on the new page in the next pass.
            band = rest;
        }
    }

    // Footers are laid out only after all pages exist, each with its own 1-based page number, in
    // the space that m_bottom kept free above the bottom margin.
    void finishFooters()
    {
        if (!m_footer)
            return;
        const int pages = int(m_out.pages.size());
        for (int i = 0; i < pages; ++i) {
            m_fields.page = i + 1;
            const LaidBand footer = layoutBand(*m_footer, m_fields, m_width);
            for (PageItem item : footer.items) {
                translateItem(item, m_margins.left(), m_page.height() - m_margins.bottom() - m_footer->height);
                m_out.pages[i].items << item;
            }
        }
    }

    const ReportTemplate &m_t;
    ReportFields m_fields;
    QMarginsF m_margins;
    QSizeF m_page;
    double m_width;
    const ReportBand *m_header = nullptr;
    const ReportBand *m_footer = nullptr;
    const ReportBand *m_columnHeader = nullptr; // once printed
    QVector<const ReportBand *> m_body;
    RenderedReport m_out;
    // The current y on the last page, in page coordinates.
    double m_y = 0;
    // Where body content starts on the current page, below the header and column titles.
    double m_bodyTop = 0;
    double m_bottom = 0;
};

// Looks only at the content and source of each object in each band.
bool mentionsTotalPages(const ReportTemplate &t)
{
    for (const ReportBand &b : t.bands)
        for (const ReportObject &o : b.objects)
            if (ReportFields::mentionsTotalPages(o.content) || ReportFields::mentionsTotalPages(o.source))
                return true;
    return false;
}

} // namespace

RenderedReport ReportLayouter::layout(const ReportTemplate &report, const ReportFields &fields)
{
    Paginator paginator(report, fields);
    // A first pass with a total of 1 tells how many pages there are.
    RenderedReport first = paginator.run(1);
    if (!mentionsTotalPages(report) || first.pages.size() == 1)
        return first;
    return paginator.run(int(first.pages.size()));
}

// The count comes from the tag, clamped to 0..6, and text that is not a number gives 0. Pictures
// are found by the names Picture1 to Picture6; the pictures start 2 units below the anchor's y,
// which is a line's y1 or a rect's top. A missing anchor is logged and its y taken as 0.
void ReportLayouter::applyPictureRule(ReportBand &band, double bandWidth, double room)
{
    const int n = qBound(0, band.tag.toInt(), 6);
    ReportObject *pictures[6] = {};
    ReportObject *anchor = nullptr;
    for (ReportObject &o : band.objects) {
        if (o.name == band.pictureAnchor)
            anchor = &o;
        for (int i = 0; i < 6; ++i)
            if (o.name == QStringLiteral("Picture%1").arg(i + 1))
                pictures[i] = &o;
    }
    if (!anchor)
        appLog(QStringLiteral("报告格式"), QStringLiteral("图片规则的基准对象不存在: ") + band.pictureAnchor);
    const int anchorY = anchor ? int(anchor->kind == ObjectKind::Line ? anchor->line.y1() : anchor->rect.top()) : 0;
    for (int i = 0; i < 6; ++i)
        if (pictures[i])
            pictures[i]->visible = i < n;
    // With no pictures the anchor is hidden as well, and the band ends 2 units below the anchor's
    // y.
    if (n == 0) {
        if (anchor)
            anchor->visible = false;
        band.height = anchorY + 2;
        return;
    }
    const int gap = int(band.pictureGap);
    const int whole = int(bandWidth);
    // Three, five and six pictures share three per row in the width less 80: a width of 700 gives
    // pictures 206 wide and 154 tall. One, two and four pictures get fixed widths in centimetres.
    int w = (whole - 80) / 3;
    if (n == 1)
        w = int(std::lround(9 * ReportUnits::PerCm));
    else if (n == 2)
        w = int(std::lround(8 * ReportUnits::PerCm));
    else if (n == 4)
        w = int(std::lround(7 * ReportUnits::PerCm));
    // One picture per row for one, two per row for two and four, three otherwise; two rows once n
    // exceeds the row's count.
    const int perRow = (n == 2 || n == 4) ? 2 : (n == 1 ? 1 : 3);
    const int rows = n > perRow ? 2 : 1;
    const int top1 = anchorY + 2;
    if (room > 0) {
        // fits is the height per row that the room allows. With room 500, top1 10, gap 10 and 2
        // rows, fits is 240; a width of 400 would be 300 tall, so it becomes 320, which is 240
        // tall.
        const int fits = int((room - top1 - (rows - 1) * gap) / rows);
        if (w * 3 / 4 > fits && fits > 0)
            w = fits * 4 / 3;
    }
    // Integer arithmetic keeps the 4:3 shape with truncation: a width of 206 gives a height of
    // 154.
    const int h = w * 3 / 4;
    const int top2 = top1 + h + gap;
    // Centres a full row of pictures and their gaps in the width.
    const int firstRowLeft = (whole - (perRow * w + (perRow - 1) * gap)) / 2;
    auto place = [&](int index, int left, int top) {
        if (ReportObject *p = pictures[index])
            p->rect = QRectF(left, top, w, h);
    };
    for (int i = 0; i < n; ++i) {
        const int row = i / perRow;
        int col = i % perRow;
        int rowLeft = firstRowLeft;
        if (row == 1 && n == 4) {
            // Two rows of two, each centred.
            rowLeft = (whole - (2 * w + gap)) / 2;
        }
        // n = 5: the second row stands under Picture1 and Picture2.
        place(i, rowLeft + col * (w + gap), row == 0 ? top1 : top2);
    }
    // The band's bottom falls short of the picture bottoms; because layoutBand prints partly
    // covered objects whole, the pictures still print entirely.
    band.height = n > perRow ? top1 + 2 * h + 2 : top1 + h - 2;
}

} // namespace usws

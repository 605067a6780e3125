/*
 * Produces one string describing a QTextDocument, so tests can compare documents. documentDigest
 * passes the root frame's items to itemsDigest. itemsDigest sends tables to tableDigest, walks
 * other frames through itself again, and writes each plain block as one line from blockDigest.
 * blockDigest puts the paragraph attributes in brackets, then the text grouped into runs keyed by
 * charDigest, or by size for images. tableDigest writes a header and one line per cell, each
 * followed by that cell's own items, so nested content sits right after its cell.
 */
#include "RtfDocumentDigest.h"

#include "authoring/RtfDocumentWalk.h"

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace usws::test {

namespace {

int twips(qreal pixels)
{
    return int(std::lround(pixels * 15.0));
}

QString charDigest(const QTextCharFormat &f, const QTextDocument &document)
{
    QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    const QString family = families.isEmpty() ? document.defaultFont().family() : families.first();
    qreal points = f.fontPointSize();
    // fontPointSize() is 0 when unset, so the default size stands in; the size is then doubled,
    // e.g. 10.5 pt gives 21.
    if (points <= 0)
        points = document.defaultFont().pointSizeF();
    QString s = QStringLiteral("%1/%2").arg(family).arg(std::lround(points * 2));
    if (f.fontWeight() >= QFont::DemiBold)
        s += QStringLiteral("/b");
    if (f.fontItalic())
        s += QStringLiteral("/i");
    if (f.fontUnderline())
        s += QStringLiteral("/u");
    if (f.fontStrikeOut())
        s += QStringLiteral("/s");
    // A colour is written only when the brush is set and has a style, so an unset brush and an
    // explicit NoBrush both leave no marker.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s += QStringLiteral("/fg") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        s += QStringLiteral("/bg") + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += QStringLiteral("/sup");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += QStringLiteral("/sub");
    return s;
}

QString blockDigest(const QTextBlock &block, const QTextDocument &document)
{
    const QTextBlockFormat f = block.blockFormat();
    // Only the horizontal alignment bits count, written as their integer value; vertical flags in
    // the format don't change the digest.
    QString s = QStringLiteral("P[a%1").arg(int(f.alignment() & Qt::AlignHorizontal_Mask));
    // List paragraphs record style, indent level and the item's label text in place of left margin
    // and first-line indent.
    if (const QTextList *list = block.textList())
        s += QStringLiteral(" list%1/%2 %3")
                 .arg(int(list->format().style()))
                 .arg(list->format().indent())
                 .arg(list->itemText(block));
    else
        s += QStringLiteral(" li%1 fi%2").arg(twips(f.leftMargin())).arg(twips(f.textIndent()));
    s += QStringLiteral(" ri%1 sb%2 sa%3")
             .arg(twips(f.rightMargin()))
             .arg(twips(f.topMargin()))
             .arg(twips(f.bottomMargin()));
    // Proportional height is written only when positive and not 100, so single spacing and an
    // unset 0 add nothing; 150 gives " lh150%".
    if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight && f.lineHeight() != 100 && f.lineHeight() > 0)
        s += QStringLiteral(" lh%1%").arg(std::lround(f.lineHeight()));
    else if (f.lineHeightType() == QTextBlockFormat::MinimumHeight)
        s += QStringLiteral(" lhmin%1").arg(twips(f.lineHeight()));
    s += u']';
    // Adjacent fragments with the same digest are one run.
    QString lastFormat;
    QString text;
    QStringList runs;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        QString fmt = charDigest(it.fragment().charFormat(), document);
        // Image fragments swap the font digest for the stored image's pixel size and the shown
        // size in twips; when the resource holds no image the default QImage gives 0x0.
        if (it.fragment().charFormat().isImageFormat()) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            const QImage held = document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            fmt = QStringLiteral("image %1x%2 shown %3x%4")
                      .arg(held.width())
                      .arg(held.height())
                      .arg(twips(image.width()))
                      .arg(twips(image.height()));
        }
        // A run closes only when the digest changes after some text has gathered, so two bold
        // fragments "ab" and "cd" merge into one {...|abcd}.
        if (fmt != lastFormat && !text.isEmpty()) {
            runs << QStringLiteral("{%1|%2}").arg(lastFormat, text);
            text.clear();
        }
        lastFormat = fmt;
        text += it.fragment().text();
    }
    if (!text.isEmpty())
        runs << QStringLiteral("{%1|%2}").arg(lastFormat, text);
    // A paragraph without fragments still leaves a marker sized from the block's character format,
    // so empty lines of different size differ; 12 pt gives {empty 24}.
    if (runs.isEmpty()) {
        const QTextCharFormat mark = block.charFormat();
        qreal points = mark.fontPointSize() > 0 ? mark.fontPointSize() : document.defaultFont().pointSizeF();
        runs << QStringLiteral("{empty %1}").arg(std::lround(points * 2));
    }
    return s + runs.join(QString());
}

QString itemsDigest(const QList<FrameItem> &items, const QTextDocument &document);

QString tableDigest(const QTextTable *table, const QTextDocument &document)
{
    const QTextTableFormat f = table->format();
    QStringList widths;
    for (const QTextLength &w : f.columnWidthConstraints())
        widths << QString::number(twips(w.rawValue()));
    QString s = QStringLiteral("T[%1x%2 w%3 al%4]\n")
                    .arg(table->rows())
                    .arg(table->columns())
                    .arg(widths.join(u','))
                    .arg(int(f.alignment() & Qt::AlignHorizontal_Mask));
    const bool tableBorder = f.border() > 0;
    const QTextFormat::Property sides[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                            QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt returns the spanning cell for each covered position; only the span's top-left
            // position writes it, so a 2x2 merged cell is listed once.
            if (cell.row() != r || cell.column() != c)
                continue;
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            QString borders;
            for (const auto side : sides)
                borders += (cf.hasProperty(side) ? cf.doubleProperty(side) > 0 : tableBorder) ? u'1' : u'0';
            s += QStringLiteral("  C(%1,%2 %3x%4 b%5 v%6%7)\n")
                     .arg(r)
                     .arg(c)
                     .arg(cell.rowSpan())
                     .arg(cell.columnSpan())
                     .arg(borders)
                     .arg(int(cf.verticalAlignment()))
                     .arg(cf.hasProperty(QTextFormat::BackgroundBrush)
                              ? QStringLiteral(" bg") + cf.background().color().name()
                              : QString());
            s += itemsDigest(cellItems(cell), document);
        }
    }
    return s;
}

QString itemsDigest(const QList<FrameItem> &items, const QTextDocument &document)
{
    QString s;
    for (const FrameItem &item : items) {
        // A null frame marks a block item; frames that aren't tables add no line of their own,
        // only their contents.
        if (const auto *table = qobject_cast<const QTextTable *>(item.frame))
            s += tableDigest(table, document);
        else if (item.frame)
            s += itemsDigest(frameItems(item.frame), document);
        else
            s += blockDigest(item.block, document) + u'\n';
    }
    return s;
}

} // namespace

QString documentDigest(const QTextDocument &document)
{
    return itemsDigest(frameItems(document.rootFrame()), document);
}

} // namespace usws::test

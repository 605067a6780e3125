/*
 * Declares the RTF writer. write is its only public method. The private members walk frames,
 * tables, list items, blocks and pictures, track the current character state, and keep lists of
 * fonts and colours that are referred to by int index. Output bytes collect in a body buffer.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCharFormat>

class QTextBlock;
class QTextImageFormat;
class QTextList;
class QTextTableCell;
class QTextTableCellFormat;
class QTextTableFormat;
class QTextDocument;
class QTextFrame;
class QTextTable;

namespace usws {

// Writes a QTextDocument as RTF in 7-bit ASCII, in the form rich-edit controls
// and word processors read: GBK font names, CJK text as \uN with a GBK
// fallback for readers without Unicode, rich-edit style bullets and tables
// with \trowd ... \row.
class RtfWriter
{
public:
    QByteArray write(const QTextDocument &document);

private:
    struct CharState
    {
        int font = 0;
        // Size in half-points, so the default 24 matches the 12-point default size below.
        int halfPoints = 24;
        int colour = 0;
        int background = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        int vertical = 0;
        // The defaulted comparison checks every field, so two states are equal only when font,
        // size, both colours, each style flag and vertical all match.
        bool operator==(const CharState &) const = default;
    };

    struct Font
    {
        QString name;
        int charset = 134;
    };

    void writeFrame(const QTextFrame *frame, bool inTable);
    void writeTable(const QTextTable *table);
    static QList<int> columnRights(const QTextTableFormat &format, int columns);
    QList<QTextTableCell> writeRowDefinition(const QTextTable *table, int row, const QList<int> &rights);
    void writeCellBorders(const QTextTableCellFormat &cellFormat, bool tableBorder);
    void writeCell(const QTextTableCell &cell, int row);
    void writeEmptyCell();
    void writeListPrefix(const QTextBlock &block, const QTextList *list);
    void writePicture(const QTextImageFormat &format);
    void writeFlattenedTable(const QTextTable *table, bool inTable);
    void writeBlock(const QTextBlock &block, bool inTable, bool lastInCell);
    void writeCellContent(const QTextFrame *cellFrame, int first, int last);
    void switchTo(const CharState &next);
    CharState stateFor(const QTextCharFormat &format);
    void writeText(const QString &text);

    int fontIndex(const QString &name, int charset = 134);
    int colourIndex(const QColor &colour);
    void word(const char *name);
    void word(const char *name, int value);
    void raw(const QByteArray &bytes);
    void literal(char c);
    void newline();

    QByteArray fontTable() const;
    QByteArray colourTable() const;

    QFont m_defaultFont;
    QString m_defaultFamily;
    qreal m_defaultPointSize = 12;
    // fontIndex and colourIndex return ints, and these lists are what fontTable and colourTable
    // are built from.
    QList<Font> m_fonts;
    QList<QColor> m_colours;
    CharState m_state;
    QByteArray m_body;
    bool m_needDelimiter = false;
    // Not owned by the writer; it defaults to null.
    const QTextDocument *m_document = nullptr;
};

} // namespace usws

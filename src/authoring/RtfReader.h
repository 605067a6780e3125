#pragma once

#include "RtfCodePage.h"
#include "RtfContent.h"
#include "RtfTokenizer.h"

#include <QHash>

namespace usws {

// Turns RTF bytes into RtfContent. Accepts any input: unknown control words
// and destinations are skipped, unbalanced braces are tolerated, groups nested
// deeper than MaxGroupDepth are read as skipped text, \bin data is skipped
// without ever reading past the end, and table rows are bounded in width.
class RtfReader
{
public:
    static constexpr int MaxGroupDepth = 1000;
    static constexpr int MaxCellsPerRow = 64;
    static constexpr int MaxTwips = 31680; // 22 inches, the widest page RTF knows
    static constexpr int MaxTableTwips = MaxTwips * MaxCellsPerRow;
    // Bounds that keep time and memory of reading in check for any input
    // under the size limit: a report has a few hundred paragraphs and a few
    // thousand format changes. Reading stops when one is passed.
    static constexpr int MaxParagraphs = 100000;
    static constexpr int MaxRuns = 250000;

    // The paragraph that stands for a picture no QTextDocument can show.
    static constexpr const char *PicturePlaceholder = "[图片]";

    RtfContent read(const QByteArray &data);
    // True when the last read stopped at MaxParagraphs or MaxRuns.
    bool exceededBounds() const { return m_exceeded; }

private:
    enum class Destination {
        Text,
        Skip,
        FontTable,
        ColorTable,
        ListText,
        ListDefinition,
        NestedTableProperties,
        Picture
    };

    // Which characters the associated properties (\af, \afs, \ab, \ai)
    // that follow are for: word processors give the format of Chinese text
    // after \dbch, that of right-to-left text after \rtlch.
    enum class Associated : quint8 { Other, DoubleByte, RightToLeft };

    struct CharState
    {
        int font = -1; // -1: the document's default font
        int halfPoints = 24;
        int colour = -1;     // index into the colour table, -1 automatic
        int background = -1; // index into the colour table, -1 none
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        int vertical = 0; // 1 superscript, -1 subscript
        Associated associated = Associated::Other;
        // Format of double-byte (CJK) characters where it differs; -1 or 0
        // when not given, the regular value applies then.
        int eastFont = -1;
        int eastHalfPoints = 0;
        int eastBold = -1;
        int eastItalic = -1;
    };

    enum class ListKind { None, Bullet, Numbered };

    struct ParaState
    {
        Qt::Alignment alignment = Qt::AlignLeft;
        int left = 0;
        int right = 0;
        int firstLine = 0;
        int spaceBefore = 0;
        int spaceAfter = 0;
        int lineSpacing = 0;
        bool lineMultiple = false;
        ListKind list = ListKind::None;
        int wordList = 0; // \ls
        int level = 0;    // \ilvl
        bool inTable = false;
    };

    struct GroupState
    {
        CharState chars;
        ParaState para;
        Destination destination = Destination::Text;
        Destination beforeAlternate = Destination::Skip; // what \ud restores inside \upr
        int unicodeSkip = 1;
    };

    struct FontEntry
    {
        QString name;
        int charset = -1;
        int codePage = 0; // from \cpg, 0 when absent
    };

    struct PictureState
    {
        enum class Kind { Unknown, Png, Jpeg, Other };
        Kind kind = Kind::Unknown;
        int goalWidth = 0; // twips
        int goalHeight = 0;
        int scaleX = 100; // percent
        int scaleY = 100;
        QByteArray hex;
        QByteArray binary;
        qsizetype depth = 0; // group depth of the \pict group
    };

    void onGroupOpen();
    bool onGroupClose(); // false when the document's outer group closed
    void onControlWord(const RtfTokenizer::Token &token);
    void onControlSymbol(char symbol);
    void onBytes(const QByteArray &bytes);
    bool applyCharWord(const QByteArray &word, bool has, int value);
    bool applyParaWord(const QByteArray &word, bool has, int value);
    bool applyTableWord(const QByteArray &word, bool has, int value);
    bool applyDestinationWord(const QByteArray &word);
    bool applyAssociatedWord(const QByteArray &word, bool has, int value);
    void applyPictureWord(const QByteArray &word, bool has, int value);
    void applyFontTableWord(const QByteArray &word, bool has, int value);
    void applyColourTableWord(const QByteArray &word, int value);
    bool applyDocumentWord(const QByteArray &word, bool has, int value);
    void onStarredWord(const QByteArray &word);
    void finishPicture();
    void appendPlaceholder(const QString &text);
    void appendSegment(const QString &text, bool eastAsian);

    void flushBytes();
    void appendText(const QString &text);
    void finishFontEntry();
    int fontCodePage(int font) const;
    int bytesCodePage() const;
    QTextCharFormat charFormat(const CharState &state, bool eastAsian = false) const;
    QTextBlockFormat blockFormat(const ParaState &state) const;
    void endParagraph();
    void setParagraphList(RtfParagraph &paragraph);
    void endCell();
    void endRow();
    void endNestedRow();
    void appendUnicode(int value);
    void flushPendingRow();
    void setListOnParent(ListKind kind);

    GroupState &state() { return m_stack.last(); }
    const GroupState &state() const { return m_stack.last(); }

    RtfTokenizer *m_tokenizer = nullptr;
    RtfCodePage m_codePages;
    QList<GroupState> m_stack;
    int m_overflowDepth = 0;
    bool m_star = false;
    int m_skip = 0;

    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_fontEntry = -1;
    bool m_fontEntryOpen = false;
    QList<QColor> m_colours;
    int m_red = -1, m_green = -1, m_blue = -1;

    QByteArray m_pendingBytes;
    int m_pendingCodePage = 0;

    RtfContent m_content;
    QList<RtfRun> m_runs;
    QString m_listText;
    QList<RtfParagraph> m_cellParagraphs;
    QList<RtfCell> m_rowCells;
    QList<RtfCell> m_cellDefinitions;
    RtfCell m_cellDefinition;
    int m_rowLeft = 0;
    Qt::Alignment m_rowAlignment = Qt::AlignLeft;
    int m_borderSide = -1; // 0..3 while cell border words follow a \clbrdr*
    int m_rowGap = -1;

    PictureState m_picture;
    int m_paragraphCount = 0;
    int m_runCount = 0;
    bool m_exceeded = false;
};

} // namespace usws

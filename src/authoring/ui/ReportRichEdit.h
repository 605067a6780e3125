#pragma once

#include "authoring/ReportText.h"

#include <QTextEdit>

namespace usws {

// One rich-text report editor (findings or conclusion). Holds the report
// text, hands it over to saving as RTF and plain text, takes it back from a
// stored column, and carries the format commands of the report page's tool
// bar as functions, so that the page only forwards its buttons here.
//
// Every change of content or formatting emits markReportModified(); a mouse
// press emits pressed() first, so that the page can track the editor last
// pressed (the target of insertions and tool-bar commands).
class ReportRichEdit : public QTextEdit
{
    Q_OBJECT

public:
    // Paragraph alignment values of the tool-bar buttons.
    enum AlignmentValue { AlignLeftValue = 0, AlignRightValue = 1, AlignCenterValue = 2 };
    enum class VerticalOffset { Normal, Superscript, Subscript };

    // Attributes of the selection (or of new text) for the tool bar.
    struct FormatState
    {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool bullets = false;
        qreal pointSize = 0;
        QString family;
        QColor colour;
        int alignment = AlignLeftValue;
    };

    explicit ReportRichEdit(QWidget *parent = nullptr);

    // Stored text in: RTF (leading blanks ignored) through the RTF codec,
    // anything else as plain text. Input over the codec's limits is refused
    // (the editor is left empty) with the reason.
    Status setRtf(const QString &stored);
    // The content as 7-bit RTF, as shown (phrase markup included).
    QString rtf() const;
    // What saving stores: RTF and plain text with the phrase markup cleared
    // on a copy; the editor keeps its markup.
    ReportText::HandOver handOver() const;
    // The plain text of the report: paragraphs by "\r\n", cells by "\t".
    QString reportPlainText() const;

    void clearPhraseMarkup();
    void trimTrailingBlankLines();
    void setPhraseSelectionEnabled(bool enabled) { m_phraseSelection = enabled; }
    bool phraseSelectionEnabled() const { return m_phraseSelection; }

    // Tool-bar commands. Character commands act on the selection, or on the
    // attributes of new text when nothing is selected.
    void applyFontFamily(const QString &family);
    void applyFontPointSize(qreal points);
    void applyTextColour(const QColor &colour);
    void applyBold(bool on);
    void applyItalic(bool on);
    void applyUnderline(bool on);
    void applyVerticalOffset(VerticalOffset offset);
    void applyParagraphAlignment(int value);
    void applyBullets(bool on);
    // Line spacing of the whole text: 0 single, 1 one and a half, 2 double, 3
    // "at least 1 twip" (shown as single). Values above 2 count as 3; the
    // value for the box is returned. The selection ends empty at the start.
    int applyLineSpacing(int value);
    FormatState formatState() const;

    // Deletes the selection ("删除").
    void deleteSelection();

    // The default font (family, size, style) and text colour, applied at
    // once to the text that does not state them and to what is typed next,
    // so that what is stored is what the editor shows.
    void applyDefaultFont(const QFont &font, const QColor &colour);
    QTextCharFormat defaultFormat() const { return m_defaultFormat; }
    void setEditorBackground(const QColor &colour);
    QColor editorBackground() const;

Q_SIGNALS:
    void markReportModified();
    void pressed(usws::ReportRichEdit *editor, Qt::MouseButton button);
    // Pasted content was refused (too large or too complex); the text says why.
    void inputRefused(const QString &reason);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void selectPhraseAtCaret();
    bool isGreenAt(int position) const;
    void mergeFormat(const QTextCharFormat &format);

    void applyDefaultsToNewText();

    bool m_phraseSelection = false;
    QTextCharFormat m_defaultFormat;
};

} // namespace usws

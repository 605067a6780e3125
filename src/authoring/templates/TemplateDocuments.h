#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

namespace usws {

// How template texts become documents and reach the report editors. Text
// moves as documents from store to send window to report: never through the
// clipboard, and never by joining stored RTF strings (an RTF reader stops at
// the end of the first document, so every template after it would vanish).
namespace TemplateDocuments {

// Fills `document` from a stored template text: RTF with its formatting, any
// other text as plain text.
void load(QTextDocument *document, const QString &stored);

// Adds `part` at the end of `target`, after a paragraph break when `target`
// already holds text. Formatting of both is kept.
void append(QTextDocument *target, const QTextDocument &part);

enum class Placement {
    Replace, // the sent text replaces the editor's content
    Append,  // the editor's text stays in front, then a paragraph break
};

// Puts `sent` into a report editor's document as one undo step. The phrase
// markup of the send window is cleared unless `keepPhraseMarkup` (the report
// editor's click-to-select is on).
void insert(QTextDocument *report, const QTextDocument &sent, Placement placement, bool keepPhraseMarkup);

// The exam parts of a case's exam-part text: the case form joins several
// parts with "|"; older texts use commas or blanks.
QStringList splitExamParts(const QString &text);

// Joins every paragraph of `document` into one (tables keep their rows).
// Returns true when something changed.
bool removeParagraphBreaks(QTextDocument *document);

// A stored template text without line breaks: RTF is decoded, its paragraphs
// joined and written back as RTF; plain text loses its "\r\n" and "\n".
// Returns the text unchanged when it has none.
QString withoutLineBreaks(const QString &stored);

} // namespace TemplateDocuments
} // namespace usws

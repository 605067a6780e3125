#pragma once

#include "core/Result.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>

class QTextDocument;

namespace usws {

// Operations on the text of a report editor that saving, opening and the
// template sources use, kept apart from the widget so that they work on any
// QTextDocument (also a copy being saved).
namespace ReportText {

// A marked phrase: green text, underlined, on light yellow. Templates write
// such runs; a click in one selects the whole phrase.
inline const QColor PhraseTextColour = QColor(0, 128, 0);
inline const QColor PhraseBackground = QColor(255, 255, 147);

QTextCharFormat phraseMarkupFormat();
bool isPhraseMarkup(const QTextCharFormat &format);
// Only the green test: the click-to-select walk steps over green characters.
bool isPhraseColour(const QTextCharFormat &format);

// Clears the markup of every run that carries it (colour and background back
// to the editor's own, style regular). Runs without the markup keep their
// colours and styles. Returns true when something changed.
bool clearPhraseMarkup(QTextDocument *document);

// Deletes blank lines at the end (a line is blank when nothing but blanks is
// left of it); the first line stays. Nothing happens to a one-line text.
// Returns true when something was deleted.
bool trimTrailingBlankLines(QTextDocument *document);

// The format an editor's default font and colour give text: family, size,
// weight, italic, underline, strike-out and colour, all stated.
QTextCharFormat defaultFormat(const QFont &font, const QColor &colour);

// Gives every run and paragraph mark the properties of `defaults` it does not
// state itself, so that the document carries what the editor shows for it
// (the writer and other programs know nothing of the editor's defaults).
// Returns true when something changed.
bool applyDefaultFormat(QTextDocument *document, const QTextCharFormat &defaults);

// What saving stores for a rich editor: its RTF (7-bit ASCII) and plain text.
// The phrase markup is cleared and the editor's `defaults` applied on a
// copy, so the editor keeps its markup. An editor without any text gives the
// RTF of an empty text.
struct HandOver
{
    QString rtf;
    QString plainText;
};
HandOver handOver(const QTextDocument &document, const QTextCharFormat &defaults = {});

// Fills `document` from a stored column: RTF (leading blanks ignored) through
// the codec, anything else as plain text. Input over the codec's limits is
// refused: the document is left empty and the error says why.
Status load(QTextDocument *document, const QString &stored);

} // namespace ReportText

} // namespace usws

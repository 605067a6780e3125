/*
 * A text editor that remembers the marked phrase run under the last left click, selects it and
 * emits phraseClicked with the selection's bottom-left corner in screen coordinates.
 * replaceClickedPhrase later writes a chosen alternative into that same run and selects it again.
 * m_run is shared by these steps; each left click replaces it, even with an empty run.
 */
#include "authoring/templates/ui/PhraseChoiceEdit.h"

#include <QMouseEvent>
#include <QTextCursor>

namespace usws {

PhraseChoiceEdit::PhraseChoiceEdit(QWidget *parent)
    : QTextEdit(parent)
{
    // Tracking on the viewport as well delivers moves without a pressed button to mouseMoveEvent,
    // which sets the cursor shape.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

QString PhraseChoiceEdit::clickedPhrase() const
{
    if (m_run.isEmpty())
        return {};
    // toRawText keeps every character, including paragraph separators, so its indices match the
    // document positions the run holds.
    return document()->toRawText().mid(m_run.start, m_run.end - m_run.start);
}

void PhraseChoiceEdit::replaceClickedPhrase(const QString &text)
{
    if (m_run.isEmpty())
        return;
    ChoiceGroups::replaceRun(document(), m_run, text);
    // The run's end follows the new length. For example, run 10..14 replaced by a three-character
    // text becomes 10..13.
    m_run.end = m_run.start + int(text.size());
    QTextCursor c = textCursor();
    c.setPosition(m_run.start);
    c.setPosition(m_run.end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void PhraseChoiceEdit::mousePressEvent(QMouseEvent *event)
{
    // The base class places the caret first, so textCursor().position() is the clicked spot.
    QTextEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A right or middle click keeps the previous run; a left click outside any marked phrase
    // clears it.
    m_run = ChoiceGroups::markedRunAt(*document(), textCursor().position());
    if (m_run.isEmpty())
        return;
    QTextCursor c = textCursor();
    c.setPosition(m_run.start);
    c.setPosition(m_run.end, QTextCursor::KeepAnchor);
    setTextCursor(c);
    const QRect caret = cursorRect(c);
    Q_EMIT phraseClicked(clickedPhrase(), viewport()->mapToGlobal(caret.bottomLeft()));
}

void PhraseChoiceEdit::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // The character under the mouse, not the nearest caret position.
    const QTextCursor at = cursorForPosition(event->position().toPoint());
    const ChoiceGroups::Run run = ChoiceGroups::markedRunAt(*document(), at.position());
    // The pointing hand appears only while the mouse is over a marked phrase.
    viewport()->setCursor(run.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

} // namespace usws

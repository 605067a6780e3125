/*
 * A label that, when narrower than its text, paints the text cut with an ellipsis and shows the
 * whole text as a tool tip. Its minimum width is at most two characters plus the ellipsis, with
 * frame and margins.
 */
#include "shell/StatusPane.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace usws {

StatusPane::StatusPane(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize StatusPane::minimumSizeHint() const
{
    const QSize full = QLabel::minimumSizeHint();
    // The label's own hint is kept when it is already narrower than this floor.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("字字…")) + 2 * frameWidth() + 2 * margin();
    return {std::min(full.width(), least), full.height()};
}

bool StatusPane::isElided() const
{
    // The text is elided when the contents width is less than the full advance width of the text.
    return contentsRect().width() < fontMetrics().horizontalAdvance(text());
}

void StatusPane::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    // Only the frame is painted through QFrame, skipping QLabel's own text drawing; the cut text
    // is then drawn with the label's alignment, palette and enabled state.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&painter, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool StatusPane::event(QEvent *event)
{
    // A tool tip set by a caller is left to QLabel::event; otherwise the event is consumed, so the
    // whole text shows only while it is cut.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

} // namespace usws

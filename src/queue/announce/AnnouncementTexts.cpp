/*
 * Builds the texts for the calling server and the door screen. Each patient field goes through
 * neutraliseField, which turns device separators and control characters into blanks. All builders
 * share one `changed` flag that is only ever set, never cleared, so a caller learns whether any
 * field in any text was altered.
 */
#include "queue/announce/AnnouncementTexts.h"

#include <QSet>

namespace usws {

QString neutraliseField(const QString &value, const QString &separators, bool *changed)
{
    QString out = value;
    bool any = false;
    for (QChar &c : out) {
        if (separators.contains(c) || c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
            any = true;
        }
    }
    if (changed)
        *changed = *changed || any;
    return out;
}

QString callMessage(qint64 entryId, const QString &number, const QString &name, const QString &room, bool *changed)
{
    return QStringLiteral("ZDHJ^ZDID:%1^PDHM:%2^NAME:%3^ZSNM:%4")
        .arg(entryId)
        .arg(neutraliseField(number.trimmed(), kCallSeparators, changed),
             neutraliseField(name.trimmed(), kCallSeparators, changed),
             neutraliseField(room, kCallSeparators, changed));
}

QString voiceMessage(const QString &text)
{
    return QStringLiteral("HINT") + text;
}

QString doorScreenText(const QList<WaitingEntry> &waiting, const DoorScreenTemplates &templates, bool *changed)
{
    QString out;
    QSet<qint64> shown;
    int count = 0;
    for (const WaitingEntry &e : waiting) {
        if (count == kDoorScreenEntries)
            break;
        // An entry already shown (same id) or with both number and name blank is skipped and does
        // not count towards kDoorScreenEntries.
        if (shown.contains(e.id) || (e.number.trimmed().isEmpty() && e.name.trimmed().isEmpty()))
            continue;
        shown.insert(e.id);
        ++count;
        QString filled = templates.entry;
        filled.replace(QStringLiteral("{name}"), neutraliseField(e.name.trimmed(), kDoorScreenSeparators, changed));
        filled.replace(QStringLiteral("{num}"), neutraliseField(e.number.trimmed(), kDoorScreenSeparators, changed));
        out += filled;
    }
    QString tip = templates.tip;
    // The hint goes into the tip as configured, without neutralising. The tip is appended even
    // when no entry was filled.
    tip.replace(QStringLiteral("{tipinfo}"), templates.hint);
    return out + tip;
}

} // namespace usws

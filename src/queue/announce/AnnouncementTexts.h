#pragma once

#include <QList>
#include <QString>

namespace usws {

// One waiting patient as the door screen lists them.
struct WaitingEntry
{
    qint64 id = 0;
    QString number; // queue number (PaiDuiHao)
    QString name;
};

// Values are placed inside the devices' markup without any quoting, so a
// separator inside a name or number would split or redirect a message.
// Such characters become a blank; `changed` says whether any did.
QString neutraliseField(const QString &value, const QString &separators, bool *changed = nullptr);

inline const QString kCallSeparators = QStringLiteral("^:");
inline const QString kDoorScreenSeparators = QStringLiteral("#&={}^");

// "ZDHJ^ZDID:<id>^PDHM:<number>^NAME:<name>^ZSNM:<room>"; number and name trimmed.
QString callMessage(qint64 entryId, const QString &number, const QString &name, const QString &room,
                    bool *changed = nullptr);
// "HINT" followed by the text as typed.
QString voiceMessage(const QString &text);

struct DoorScreenTemplates
{
    QString entry = QStringLiteral("#WAITOR::NAME={name}&WINID={num}");
    QString tip = QStringLiteral("#TIP::{tipinfo}#");
    QString hint = QStringLiteral("祝您健康!");
};

// The door-screen text: the entry template filled for each of the first five
// distinct waiting entries (the called patient first), then the tip.
QString doorScreenText(const QList<WaitingEntry> &waiting, const DoorScreenTemplates &templates,
                       bool *changed = nullptr);

inline constexpr int kDoorScreenEntries = 5;

} // namespace usws

#pragma once

#include "QueueTypes.h"

#include <QString>
#include <QStringList>

namespace usws {

// The waiting patients a room-door screen shows: up to ten entries of each
// waiting list, "number^name" each, emergencies first, then appointments,
// then the normal list.
struct WaitingSummary
{
    QString emergency; // entries joined by ";"
    QString appointment;
    QString normal;

    static constexpr int PerList = 10;

    static WaitingSummary fromLists(const QueueTable &emergencyList, const QueueTable &appointmentList,
                                    const QueueTable &normalList);
    // The screen's list. A chosen call puts `chosen` ("number^name") first,
    // wherever it stood.
    QStringList waitingList(const QString &chosen = {}) const;
};

} // namespace usws

#pragma once

#include "QueueTypes.h"

#include <QList>
#include <QString>

namespace usws {

// "允许的队列id": the queues a room lists while "不限" is on, stored in
// config.xml as decimal queue ids joined by ",".
namespace AllowedQueues {

// The ids of the stored text. Only whole positive numbers count: anything
// else (a hand-edited file) is skipped and logged, and never reaches a
// statement. Repeats are dropped.
QList<int> parse(const QString &text);
QString format(const QList<int> &ids);

// The queues of `ids` that still exist, in the order of `ids`; ids without
// a queue row or with a blank name are left out.
QList<QueueChoice> resolve(const QList<int> &ids, const QList<QueueChoice> &queues);

} // namespace AllowedQueues

} // namespace usws

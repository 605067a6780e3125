#pragma once

#include <QByteArray>
#include <QString>

namespace usws {

// The bytes the calling server and the door screen expect: text in a legacy
// Chinese code page (GBK unless set otherwise), no terminator, no length.
// A character the code page lacks becomes "?", as the devices' other
// senders do; `lossy` tells the caller so that it can log it.
QByteArray encodeForPeer(const QString &text, const QByteArray &encoding, bool *lossy = nullptr);

} // namespace usws

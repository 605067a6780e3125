#include "queue/announce/PeerTextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace usws {

QByteArray encodeForPeer(const QString &text, const QByteArray &encoding, bool *lossy)
{
    if (lossy)
        *lossy = false;
    iconv_t cd = iconv_open(encoding.constData(), "UTF-8");
    if (cd == iconv_t(-1)) {
        // An unknown code page name: fall back to GBK rather than send UTF-8,
        // which the devices would show as garbage.
        cd = iconv_open("GBK", "UTF-8");
        if (cd == iconv_t(-1))
            return text.toLatin1();
    }
    QByteArray out;
    out.reserve(text.size() * 2);
    // One character at a time, so that an unencodable one is replaced alone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        QByteArray in = text.mid(i, len).toUtf8();
        i += len - 1;
        char buf[16];
        char *inPtr = in.data();
        size_t inLeft = size_t(in.size());
        char *outPtr = buf;
        size_t outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) {
            out.append('?');
            if (lossy)
                *lossy = true;
            continue;
        }
        out.append(buf, int(sizeof buf - outLeft));
    }
    iconv_close(cd);
    return out;
}

} // namespace usws

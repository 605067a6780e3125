#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <unordered_map>

namespace usws {

// Byte-to-text conversion for RTF: which code page a font's \fcharset means and
// how bytes in that code page become text. Old stations write Chinese as GBK
// bytes, so 936 goes through the GB18030 decoder (a superset of GBK).
class RtfCodePage
{
public:
    // Pseudo code page for the Symbol font's private character set.
    static constexpr int Symbol = 42;

    // Code page for an \fcharset value; `documentCodePage` for "default".
    static int fromCharset(int charset, int documentCodePage);

    // Decodes `bytes` in `codePage`. Incomplete or invalid sequences become
    // replacement characters; nothing is carried over between calls.
    QString decode(const QByteArray &bytes, int codePage);

    // The two GBK bytes of `c`, or empty when GBK has no two-byte form for it.
    static QByteArray gbkBytes(QChar c);

private:
    QStringDecoder *decoderFor(int codePage);
    std::unordered_map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

} // namespace usws

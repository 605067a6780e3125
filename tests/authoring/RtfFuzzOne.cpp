/*
 * Round-trips one input through the RTF codec: data not recognised as RTF gets an RTF header
 * prepended, is read, written and read again, and only a change in plain text between the two
 * reads counts as failure.
 */
#include "RtfFuzzOne.h"

#include "authoring/RtfCodec.h"

#include <QTextDocument>

namespace usws::test {

bool fuzzOne(const QByteArray &data, QString *why)
{
    QByteArray input = data;
    if (!RtfCodec::looksLikeRtf(input))
        input.prepend("{\\rtf1 ");
    QTextDocument document;
    RtfCodec::read(input, &document);
    const QString text = RtfCodec::plainText(document);
    const QByteArray written = RtfCodec::write(document);
    QTextDocument again;
    RtfCodec::read(written, &again);
    // Our own output must carry the same text.
    const QString back = RtfCodec::plainText(again);
    if (back != text) {
        *why = QStringLiteral("round trip changed %1 into %2").arg(text.toHtmlEscaped(), back.toHtmlEscaped());
        return false;
    }
    return true;
}

} // namespace usws::test

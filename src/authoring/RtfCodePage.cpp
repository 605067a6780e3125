/*
 * Maps RTF \fcharset values to code page numbers and turns bytes of a code page into text.
 * fromCharset gives the code page. decode asks decoderFor for a QStringDecoder, which is built on
 * first use and cached per code page. The Symbol pseudo code page bypasses decoders and maps each
 * byte through symbolChar. gbkBytes encodes in the other direction, one character at a time.
 */
#include "RtfCodePage.h"

#include <QStringEncoder>

namespace usws {

namespace {

// Any code page not listed, including 1252 itself, falls through to windows-1252.
const char *codecName(int codePage)
{
    switch (codePage) {
    case 936:
        return "GB18030";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "windows-949";
    case 874:
        return "windows-874";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 10000:
        return "macintosh";
    default:
        return "windows-1252";
    }
}

// The Symbol font puts Greek letters and a few signs on Latin byte values.
// Only characters that report texts use are mapped; the rest keep their
// Latin-1 meaning.
QChar symbolChar(unsigned char b)
{
    static const char16_t lower[26] = {u'α', u'β', u'χ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', u'ϕ', u'κ', u'λ', u'μ',
                                       u'ν', u'ο', u'π', u'θ', u'ρ', u'σ', u'τ', u'υ', u'ϖ', u'ω', u'ξ', u'ψ', u'ζ'};
    static const char16_t upper[26] = {u'Α', u'Β', u'Χ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', u'ϑ', u'Κ', u'Λ', u'Μ',
                                       u'Ν', u'Ο', u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', u'Υ', u'ς', u'Ω', u'Ξ', u'Ψ', u'Ζ'};
    // Letters index the tables by their offset from 'a' or 'A'. Bytes with no entry come back as
    // the same Latin-1 character.
    if (b >= 'a' && b <= 'z')
        return QChar(lower[b - 'a']);
    if (b >= 'A' && b <= 'Z')
        return QChar(upper[b - 'A']);
    switch (b) {
    case 0xA3:
        return QChar(u'≤');
    case 0xA5:
        return QChar(u'∞');
    case 0xB0:
        return QChar(u'°');
    case 0xB1:
        return QChar(u'±');
    case 0xB3:
        return QChar(u'≥');
    case 0xB4:
        return QChar(u'×');
    case 0xB7:
        return QChar(u'•');
    case 0xB8:
        return QChar(u'÷');
    case 0xB9:
        return QChar(u'≠');
    case 0xBB:
        return QChar(u'≈');
    case 0xD6:
        return QChar(u'√');
    default:
        return QChar(b);
    }
}

} // namespace

int RtfCodePage::fromCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 0:
        return 1252;
    case 1:
        // Charset 1, like any charset not listed, takes the document's code page.
        return documentCodePage;
    case 2:
        // This pseudo code page is handled in decode without a decoder.
        return Symbol;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
    case 130:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return documentCodePage;
    }
}

QStringDecoder *RtfCodePage::decoderFor(int codePage)
{
    // The map owns each decoder through unique_ptr, so a returned pointer stays valid while this
    // object lives, and repeated runs in one code page reuse one decoder.
    auto it = m_decoders.find(codePage);
    if (it != m_decoders.end())
        return it->second.get();
    auto decoder = std::make_unique<QStringDecoder>(codecName(codePage), QStringDecoder::Flag::Stateless);
    // A name this Qt build cannot convert falls back to windows-1252. It is cached under the
    // requested number, so the lookup is not retried.
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>("windows-1252", QStringDecoder::Flag::Stateless);
    QStringDecoder *raw = decoder.get();
    m_decoders.emplace(codePage, std::move(decoder));
    return raw;
}

QString RtfCodePage::decode(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (codePage == Symbol) {
        QString text;
        // One character per byte: symbolChar never combines bytes.
        text.reserve(bytes.size());
        for (char b : bytes)
            text.append(symbolChar(static_cast<unsigned char>(b)));
        return text;
    }
    QStringDecoder *decoder = decoderFor(codePage);
    // The decoder is reset before and after each use, so no state from an earlier call, or from
    // the line feed added here, carries over.
    decoder->resetState();
    // A line feed after the bytes makes a lead byte at the very end an
    // invalid sequence (a replacement character) instead of vanishing: no
    // trail byte of these code pages is below 0x40.
    QString text = decoder->decode(bytes + '\n');
    decoder->resetState();
    // Only one line feed is chopped, the one added above, so bytes that already end in a line feed
    // keep theirs.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QByteArray RtfCodePage::gbkBytes(QChar c)
{
    // ASCII is a single byte in GBK and a lone surrogate cannot be encoded, so neither has a pair.
    if (c.unicode() < 0x80 || c.isSurrogate())
        return {};
    QStringEncoder encoder("GB18030", QStringEncoder::Flag::Stateless);
    QByteArray bytes = encoder.encode(QString(c));
    // GB18030 gives four bytes for characters outside GBK. Those, and any encoding error, give an
    // empty result.
    if (bytes.size() != 2 || encoder.hasError())
        return {};
    return bytes;
}

} // namespace usws

/*
 * Breaks RTF bytes into tokens one at a time, with next() as the driver and readControl() reading
 * everything after a backslash. The only state is the read position into the data. skipBytes() and
 * takeBytes() move that same position, so a caller can consume \binN payloads between next()
 * calls. Past the end, every call returns an End token.
 */
#include "RtfTokenizer.h"

#include <limits>

namespace usws {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RtfTokenizer::RtfTokenizer(const QByteArray &data)
    : m_data(data)
{}

// Clamps to the bytes left, so an oversized \bin count only moves the position to the end. Zero or
// negative counts do nothing.
void RtfTokenizer::skipBytes(qint64 count)
{
    if (count <= 0)
        return;
    const qint64 left = m_data.size() - m_pos;
    m_pos += static_cast<qsizetype>(qMin(count, left));
}

QByteArray RtfTokenizer::takeBytes(qint64 count)
{
    if (count <= 0)
        return {};
    const qsizetype n = static_cast<qsizetype>(qMin<qint64>(count, m_data.size() - m_pos));
    const QByteArray bytes = m_data.mid(m_pos, n);
    m_pos += n;
    return bytes;
}

RtfTokenizer::Token RtfTokenizer::next()
{
    Token token;
    while (m_pos < m_data.size()) {
        const char c = m_data.at(m_pos);
        if (c == '{') {
            ++m_pos;
            token.kind = Kind::GroupOpen;
            return token;
        }
        if (c == '}') {
            ++m_pos;
            token.kind = Kind::GroupClose;
            return token;
        }
        if (c == '\\')
            return readControl();
        // Line breaks and NUL bytes are dropped both here and inside text runs, so a Text token
        // never contains them.
        if (c == '\r' || c == '\n' || c == '\0') {
            ++m_pos;
            continue;
        }
        // A run of text bytes up to the next special byte.
        const qsizetype start = m_pos;
        while (m_pos < m_data.size()) {
            const char d = m_data.at(m_pos);
            if (d == '{' || d == '}' || d == '\\' || d == '\r' || d == '\n' || d == '\0')
                break;
            ++m_pos;
        }
        token.kind = Kind::Text;
        token.text = m_data.mid(start, m_pos - start);
        return token;
    }
    return token;
}

RtfTokenizer::Token RtfTokenizer::readControl()
{
    Token token;
    ++m_pos; // the backslash
    if (m_pos >= m_data.size()) {
        token.kind = Kind::End;
        return token;
    }
    const char c = m_data.at(m_pos);
    if (!isLetter(c)) {
        ++m_pos;
        if (c == '\'') {
            const int high = m_pos < m_data.size() ? hexValue(m_data.at(m_pos)) : -1;
            const int low = m_pos + 1 < m_data.size() ? hexValue(m_data.at(m_pos + 1)) : -1;
            if (high >= 0 && low >= 0) {
                m_pos += 2;
                token.kind = Kind::HexByte;
                token.byte = static_cast<unsigned char>(high * 16 + low);
                return token;
            }
            // A broken hex escape stands for nothing.
            token.kind = Kind::ControlSymbol;
            // Only the quote has been consumed, so bytes after it such as g1 come back as ordinary
            // text on the next call.
            token.symbol = 0;
            return token;
        }
        token.kind = Kind::ControlSymbol;
        token.symbol = c;
        return token;
    }
    const qsizetype start = m_pos;
    while (m_pos < m_data.size() && isLetter(m_data.at(m_pos)))
        ++m_pos;
    token.kind = Kind::ControlWord;
    token.word = m_data.mid(start, m_pos - start);
    bool negative = false;
    // A minus sign belongs to the parameter only when a digit follows; in \word- the minus stays
    // in the input as text.
    if (m_pos + 1 < m_data.size() && m_data.at(m_pos) == '-' && isDigit(m_data.at(m_pos + 1))) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < m_data.size() && isDigit(m_data.at(m_pos))) {
        qint64 value = 0;
        while (m_pos < m_data.size() && isDigit(m_data.at(m_pos))) {
            // Accumulation stops once the value reaches the int limit, but the remaining digits
            // are still consumed. The qMin below clamps any overshoot, so \bin99999999999 yields
            // 2147483647, and a negative parameter bottoms out at -2147483647.
            if (value < std::numeric_limits<int>::max())
                value = value * 10 + (m_data.at(m_pos) - '0');
            ++m_pos;
        }
        value = qMin<qint64>(value, std::numeric_limits<int>::max());
        token.hasParameter = true;
        token.parameter = static_cast<int>(negative ? -value : value);
    }
    // One blank delimits the control word and belongs to it.
    if (m_pos < m_data.size() && m_data.at(m_pos) == ' ')
        ++m_pos;
    return token;
}

} // namespace usws

#pragma once

#include <QByteArray>

namespace usws {

// Splits RTF bytes into groups, control words, control symbols, hex bytes and
// runs of plain text bytes. Works on any input: every call consumes at least
// one byte until the end, so a reader built on it always terminates.
class RtfTokenizer
{
public:
    enum class Kind { End, GroupOpen, GroupClose, ControlWord, ControlSymbol, HexByte, Text };

    struct Token
    {
        Kind kind = Kind::End;
        QByteArray word; // control word name (letters only)
        bool hasParameter = false;
        int parameter = 0;      // saturated to the int range
        char symbol = 0;        // control symbol character
        unsigned char byte = 0; // value of \'hh
        QByteArray text;        // text bytes without CR and LF
    };

    explicit RtfTokenizer(const QByteArray &data);

    Token next();
    // Skips raw data after \binN; never past the end of the input.
    void skipBytes(qint64 count);
    // Takes raw data after \binN; never past the end of the input.
    QByteArray takeBytes(qint64 count);
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    Token readControl();

    QByteArray m_data;
    qsizetype m_pos = 0;
};

} // namespace usws

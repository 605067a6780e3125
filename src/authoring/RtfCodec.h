#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace usws {

// RTF in and out of a QTextDocument, and the plain text of a report document.
//
// The report columns, templates, symbols and the clipboard hold RTF written by
// other stations and by word processors; this codec reads that and writes RTF
// that those programs read back with the same text and formatting. Reading
// never fails on malformed input: it keeps what it can understand.
class RtfCodec final
{
public:
    // True when `data`, leading blanks ignored, starts with "{\rtf".
    static bool looksLikeRtf(const QByteArray &data);
    static bool looksLikeRtf(const QString &text);

    // A report is a few hundred KB; pictures may make it a few MB. Larger
    // input is refused: reading it would hold the window for many seconds
    // and take gigabytes.
    static constexpr qsizetype MaxInputBytes = 16 * 1024 * 1024;
    // The refusal, as the user reads it.
    static QString tooLargeText();
    static bool isTooLarge(qsizetype bytes) { return bytes > MaxInputBytes; }
    // The refusal of input under the limit with more paragraphs or format
    // changes than a report can have (reading stops early, memory stays
    // bounded).
    static QString tooComplexText();

    // Why reading failed: callers show the refusals of size and complexity
    // and fall back to plain text for anything else.
    enum class ReadError { NotRtf, TooLarge, TooComplex };
    using ReadStatus = StatusOf<ReadError>;

    // Replaces the content of `document` by the RTF in `data`. Fails, leaving
    // the document alone, when `data` is no RTF at all, larger than
    // MaxInputBytes (tooLargeText()) or too complex (tooComplexText()).
    // Undo history of the document is cleared.
    static ReadStatus read(const QByteArray &data, QTextDocument *document);

    // The document as 7-bit ASCII RTF.
    static QByteArray write(const QTextDocument &document);
    static QString writeText(const QTextDocument &document) { return QString::fromLatin1(write(document)); }

    // Bytes of RTF that reached us as text (from a database column). Text
    // whose characters all fit in one byte is taken byte for byte; text with
    // wider characters was decoded from GBK by the database and is encoded
    // back.
    static QByteArray bytesFromText(const QString &text);

    // Plain text of the report: paragraphs joined by "\r\n", table cells by
    // "\t" and table rows by "\r\n"; a line break inside a paragraph is "\r\n",
    // a non-breaking space a blank; a numbered item starts with its number
    // and a tab.
    static QString plainText(const QTextDocument &document);
};

} // namespace usws

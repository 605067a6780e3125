/*
 * Appends a text as new lines to an existing list file and writes the whole file back in the
 * encoding it was found in. The file is read whole, and its encoding is judged from a leading
 * UTF-8 byte order mark or from whether all its bytes decode as UTF-8. The content is decoded by
 * decodeLegacyText, the new lines are added, and the result is encoded again and handed to
 * writeFileAtomically.
 */
#include "ListFileAppend.h"

#include "core/AtomicFile.h"
#include "core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace usws {

namespace {

bool isUtf8(const QByteArray &bytes)
{
    // An empty file decodes without error, so it counts as UTF-8 and is written back as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text)
    return !decoder.hasError();
}

} // namespace

ListAppendResult appendLineToListFile(const QString &path, const QString &text)
{
    if (text.isEmpty())
        return ListAppendResult::EmptyText;
    if (!QFileInfo(path).isFile())
        return ListAppendResult::FileMissing;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return ListAppendResult::Failed;
    const QByteArray bytes = in.readAll();
    in.close();

    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const bool utf8 = bom || isUtf8(bytes);
    QString content = decodeLegacyText(bytes);
    // Loaded as lines and saved again: every line ends with CRLF.
    if (!content.isEmpty() && !content.endsWith(u'\n'))
        content += QStringLiteral("\r\n");
    // A selection over several lines adds several lines, as it always did.
    QString lines = text;
    lines.replace(QChar(QChar::ParagraphSeparator), u'\n');
    lines.replace(QChar(QChar::LineSeparator), u'\n');
    // Order matters: separators and CR become LF first, with CRLF folded before a lone CR so it
    // does not give two lines, and only then is every LF widened to CRLF. Example: "a\r\nb\rc"
    // becomes "a\nb\nc", then "a\r\nb\r\nc", and the final CRLF is added.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    content += lines + QStringLiteral("\r\n");

    QByteArray out;
    if (utf8) {
        out = content.toUtf8();
        if (bom)
            out.prepend("\xEF\xBB\xBF");
    } else {
        // Without a byte order mark and with bytes that are not valid UTF-8, the file is written
        // back as GB18030.
        QStringEncoder encoder("GB18030");
        out = encoder.encode(content);
    }
    // A failed write maps to Failed, just as a failed read does.
    return writeFileAtomically(path, out) ? ListAppendResult::Appended : ListAppendResult::Failed;
}

} // namespace usws

/*
 * Encodes frames and reply words, and cuts frames out of a growing buffer. A frame is 12 header
 * bytes followed by its payload; next() checks magic, header, length limit, completeness and UTF-8
 * in that order, and takes a frame out of the buffer only once it is whole.
 */
#include "IpcProtocol.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace usws {

QString ipcReplyName(quint32 code)
{
    switch (code) {
    case quint32(IpcReply::Handled):
        return QStringLiteral("handled");
    case quint32(IpcReply::Unknown):
        return QStringLiteral("unknown");
    case quint32(IpcReply::Refused):
        return QStringLiteral("refused");
    case quint32(IpcReply::Malformed):
        return QStringLiteral("malformed");
    }
    // Codes outside the enum are named by their decimal number.
    return QString::number(code);
}

QByteArray encodeIpcFrame(quint32 number, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(ipc::HeaderSize + payload.size());
    // Magic holds four letters and a terminating NUL; only the four letters go into the frame.
    frame.append(ipc::Magic, 4);
    char word[4];
    qToBigEndian<quint32>(number, word);
    frame.append(word, 4);
    qToBigEndian<quint32>(quint32(payload.size()), word);
    frame.append(word, 4);
    frame.append(payload);
    return frame;
}

QByteArray encodeIpcReply(quint32 code)
{
    char word[4];
    qToBigEndian<quint32>(code, word);
    return QByteArray(word, 4);
}

IpcFrameDecoder::State IpcFrameDecoder::next(IpcMessage &message)
{
    // Checked as soon as four bytes are in, before the header is complete, so a wrong stream is
    // rejected early; with fewer bytes the decoder waits.
    if (m_buffer.size() >= 4 && std::memcmp(m_buffer.constData(), ipc::Magic, 4) != 0) {
        m_error = QStringLiteral("bad magic");
        return State::Malformed;
    }
    if (m_buffer.size() < ipc::HeaderSize)
        return State::NeedMore;
    const quint32 number = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 8);
    // The limit is checked before waiting for the payload, so a large length field cannot make the
    // buffer wait for and collect that many bytes.
    if (length > ipc::MaxPayload) {
        m_error = QStringLiteral("payload length %1 over the limit of %2").arg(length).arg(ipc::MaxPayload);
        return State::Malformed;
    }
    // Computed in 64 bits so a length near the 32-bit maximum cannot wrap. A length of 10 needs 22
    // bytes in the buffer.
    if (quint64(m_buffer.size()) < ipc::HeaderSize + quint64(length))
        return State::NeedMore;
    QByteArray payload = m_buffer.mid(ipc::HeaderSize, length);
    // The frame leaves the buffer before the UTF-8 check, so a malformed payload is already gone
    // when Malformed is returned.
    m_buffer.remove(0, ipc::HeaderSize + length);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoded only to test validity; the message keeps the raw bytes and text() decodes them
    // again.
    const QString decoded = utf8.decode(payload); // decode() converts only when assigned
    if (utf8.hasError()) {
        m_error = QStringLiteral("payload of message %1 is not UTF-8").arg(number);
        return State::Malformed;
    }
    message.number = number;
    message.payload = std::move(payload);
    return State::Frame;
}

} // namespace usws

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace usws {

// The framed protocol of the workstation's local message endpoint and of the
// peers it talks to. One frame is the ASCII magic "USWS", the message number
// and the payload length (both unsigned 32-bit big-endian) and the payload in
// UTF-8. The receiver answers each frame with one unsigned 32-bit big-endian
// reply code after its handler has finished, so a sender knows the message
// was acted on, as with a synchronous window message.
namespace ipc {

inline constexpr char Magic[] = "USWS";
inline constexpr int HeaderSize = 12;
inline constexpr quint32 MaxPayload = 65536;

// Message numbers the outside programs know (published in the hand-off file).
inline constexpr quint32 HisPatientMessage = 1125; // the HIS answer file is ready
inline constexpr quint32 CallingMessage = 1126;    // the calling program asks to show a registration
inline constexpr quint32 CopyDataMessage = 74;     // a text, routed by its first five characters
inline constexpr quint32 HotkeyMessage = 786;      // hot-key injection, payload "0".."3"

// Copied-data texts the workstation understands.
inline constexpr char16_t CopyDataPaste[] = u"tietu";
inline constexpr char16_t CopyDataPasteAlt[] = u"tistr";
inline constexpr char16_t CopyDataFeeCheck[] = u"LouFi";
inline constexpr char16_t CopyDataFeeAllowed[] = u"YYZ#TRUE";
inline constexpr char16_t CopyDataFeeRefused[] = u"YYZ#FALSE";

// The key of a copied-data text: its first five characters.
inline constexpr int CopyDataKeyLength = 5;

} // namespace ipc

enum class IpcReply : quint32 {
    Handled = 0,
    Unknown = 1,
    Refused = 2,
    Malformed = 3,
};

// "handled", "unknown", "refused", "malformed", or the number for others.
QString ipcReplyName(quint32 code);

// One received message with what is known about its sender.
struct IpcMessage
{
    quint32 number = 0;
    QByteArray payload;
    qint64 senderPid = -1;

    QString text() const { return QString::fromUtf8(payload); }
};

QByteArray encodeIpcFrame(quint32 number, const QByteArray &payload);
QByteArray encodeIpcReply(quint32 code);

// Reads frames out of a byte stream that may arrive in pieces.
class IpcFrameDecoder
{
public:
    enum class State { NeedMore, Frame, Malformed };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Takes the next complete frame out of the buffer. Malformed means the
    // stream cannot be trusted any more (bad magic, length over the limit,
    // payload that is not UTF-8); the reason is in error().
    State next(IpcMessage &message);
    QString error() const { return m_error; }
    bool hasPendingBytes() const { return !m_buffer.isEmpty(); }

private:
    QByteArray m_buffer;
    QString m_error;
};

} // namespace usws

/*
 * Writes and reads the hand-off INI file. Every write rebuilds the whole file from the endpoint
 * path, the two fixed message numbers and optionally the jhid, then replaces it atomically with
 * owner-only permissions. Every reader loads the file from disk again, so nothing is cached
 * between calls. publish keeps the jhid already on disk; writeJhid keeps the endpoint already on
 * disk.
 */
#include "HandoffFile.h"

#include "IpcProtocol.h"
#include "core/AtomicFile.h"
#include "core/IniFile.h"

#include <QFile>

namespace usws {

namespace {

const QString KeyEndpoint = QStringLiteral("RevFromHandle");
const QString KeyHisMessage = QStringLiteral("RevHisPortMsg");
const QString KeyCallingMessage = QStringLiteral("RevJiaoHaoMsg");
const QString KeyJhid = QStringLiteral("jhid");

QString section()
{
    // Section is a UTF-16 array, so the section name is built from it on each call.
    return QString::fromUtf16(HandoffFile::Section);
}

// Values are written one a line; a line break inside one would forge keys.
QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

Status HandoffFile::publish(const QString &endpointSocket)
{
    const IniFile current = IniFile::load(m_path);
    // Presence of the key, not its value, decides whether jhid is written again: a present but
    // empty jhid stays in the file, and a file without one gets none.
    const bool hasJhid = current.hasKey(section(), KeyJhid);
    return writeValues(endpointSocket, current.value(section(), KeyJhid), hasJhid);
}

Status HandoffFile::writeJhid(const QString &jhid)
{
    // The endpoint is read back from the file, so writeJhid rewrites whatever path is published
    // there now.
    return writeValues(endpointSocket(), jhid, true);
}

Status HandoffFile::writeValues(const QString &endpointSocket, const QString &jhid, bool hasJhid)
{
    QString text;
    text += QLatin1Char('[') + section() + QStringLiteral("]\n");
    text += KeyEndpoint + QLatin1Char('=') + oneLine(endpointSocket) + QLatin1Char('\n');
    // The message numbers always come from the protocol constants, never from the old file.
    text += KeyHisMessage + QLatin1Char('=') + QString::number(ipc::HisPatientMessage) + QLatin1Char('\n');
    text += KeyCallingMessage + QLatin1Char('=') + QString::number(ipc::CallingMessage) + QLatin1Char('\n');
    if (hasJhid)
        text += KeyJhid + QLatin1Char('=') + oneLine(jhid) + QLatin1Char('\n');

    const Status written = writeFileAtomically(m_path, text.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!written)
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(m_path, written.error()));
    return {};
}

Status HandoffFile::remove()
{
    // A file that is already gone counts as removed.
    if (QFile::exists(m_path) && !QFile::remove(m_path))
        return Status::failure(QStringLiteral("cannot remove %1").arg(m_path));
    return {};
}

bool HandoffFile::exists() const
{
    return QFile::exists(m_path);
}

QString HandoffFile::endpointSocket() const
{
    return IniFile::load(m_path).value(section(), KeyEndpoint);
}

QString HandoffFile::jhid() const
{
    return IniFile::load(m_path).value(section(), KeyJhid);
}

quint32 HandoffFile::hisMessage() const
{
    // toUInt gives 0 for a missing or non-numeric value.
    return IniFile::load(m_path).value(section(), KeyHisMessage).toUInt();
}

quint32 HandoffFile::callingMessage() const
{
    return IniFile::load(m_path).value(section(), KeyCallingMessage).toUInt();
}

} // namespace usws

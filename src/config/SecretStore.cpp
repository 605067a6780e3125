/*
 * Keeps the station's passwords in a small INI-style file, held in memory as a section-to-key map:
 * the constructor loads it, setValue and setValues change the map and then rewrite the whole file.
 * moveSecretsOutOfConfig copies non-empty password attributes from the config document into it
 * before blanking them there. Values are percent-decoded on load and percent-encoded on write.
 */
#include "SecretStore.h"

#include "core/AppLog.h"
#include "core/ConfigStore.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace usws {

SecretStore::SecretStore(QString path)
    : m_path(std::move(path))
{
    load();
}

QList<SettingRef> SecretStore::secretKeys()
{
    return {keys::ServerPwd, keys::FtpPwd};
}

bool SecretStore::isSecret(const QString &section, const QString &key)
{
    for (SettingRef ref : secretKeys())
        if (section == QString::fromUtf16(ref.section) && key == QString::fromUtf16(ref.key))
            return true;
    return false;
}

QString SecretStore::value(SettingRef ref) const
{
    return value(QString::fromUtf16(ref.section), QString::fromUtf16(ref.key));
}

QString SecretStore::value(const QString &section, const QString &key) const
{
    return m_sections.value(section).value(key);
}

bool SecretStore::contains(const QString &section, const QString &key) const
{
    return m_sections.value(section).contains(key);
}

void SecretStore::load()
{
    QFile f(m_path);
    // A missing or unreadable file leaves the map empty, so every value reads as an empty string.
    if (!f.open(QIODevice::ReadOnly))
        return;
    QString section;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = QString::fromUtf8(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines before the first section header and lines with nothing before '=' are skipped;
        // trimmed() has already removed the '\r' of CRLF lines.
        if (eq <= 0 || section.isEmpty())
            continue;
        m_sections[section][QString::fromUtf8(line.left(eq).trimmed())] =
            QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1)));
    }
}

Status SecretStore::setValue(const QString &section, const QString &key, const QString &value)
{
    m_sections[section][key] = value;
    return write();
}

Status SecretStore::setValues(const QList<std::pair<SettingRef, QString>> &values)
{
    for (const auto &[ref, value] : values)
        m_sections[QString::fromUtf16(ref.section)][QString::fromUtf16(ref.key)] = value;
    return write();
}

Status SecretStore::write() const
{
    QByteArray bytes("; Passwords of this station. Readable by its user only.\n");
    // QMap walks sections and keys in sorted order, so the file is rebuilt in that order and
    // earlier comments are lost. A value "a b" followed by a line break is written as a%20b%0A.
    for (auto s = m_sections.cbegin(); s != m_sections.cend(); ++s) {
        bytes += '[' + s.key().toUtf8() + "]\n";
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k)
            bytes += k.key().toUtf8() + '=' + k.value().toUtf8().toPercentEncoding() + '\n';
    }
    // Created 0600 from the first byte: a secret never sits in a file that
    // others could read, not even for a moment. Written beside the target
    // and renamed over it, so a failed write leaves the old file whole.
    const QByteArray target = QFile::encodeName(m_path);
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::failure(u"无法写入 %1: %2"_s.arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // write may be interrupted or write only part; the loop resumes from the count already
        // written and retries on EINTR.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(temp.constData());
            return Status::failure(u"无法写入 %1: %2"_s.arg(m_path, why));
        }
        done += n;
    }
    // Data is flushed before the rename so the new name never points at unwritten bytes; the .tmp
    // beside the target keeps the rename within one filesystem.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temp.constData(), target.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temp.constData());
        return Status::failure(u"无法写入 %1: %2"_s.arg(m_path, why));
    }
    return {};
}

Status moveSecretsOutOfConfig(ConfigStore &store, SecretStore &secrets)
{
    QList<std::pair<SettingRef, QString>> found;
    for (SettingRef ref : SecretStore::secretKeys()) {
        const QString section = QString::fromUtf16(ref.section);
        const QString key = QString::fromUtf16(ref.key);
        const XmlElement *el = store.document().select(section);
        if (!el || !el->hasAttribute(key) || el->attribute(key).isEmpty())
            continue;
        found.append({ref, el->attribute(key)});
    }
    if (found.isEmpty())
        return {};
    QStringList names;
    for (const auto &[ref, value] : found)
        names << QString::fromUtf16(ref.section) + u' ' + QString::fromUtf16(ref.key);
    // secrets.ini is written before config.xml is touched: if that write fails the passwords stay
    // in config.xml, and if config.xml then fails to save they are in both files.
    if (const Status st = secrets.setValues(found); !st) {
        appLog(u"secrets.ini"_s, u"密码未能移出 config.xml: "_s + st.error());
        return st;
    }
    for (const auto &[ref, value] : found)
        store.writeString(QString::fromUtf16(ref.section), QString::fromUtf16(ref.key), QString());
    const Status saved = store.save();
    if (!saved) {
        appLog(u"secrets.ini"_s, u"config.xml 未能保存, 密码仍在其中: "_s + saved.error());
        return saved;
    }
    appLog(u"secrets.ini"_s, u"密码已从 config.xml 移到 secrets.ini: "_s + names.join(u", "_s));
    return {};
}

} // namespace usws

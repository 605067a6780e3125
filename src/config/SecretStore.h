#pragma once

#include "SettingsCatalogue.h"
#include "core/Result.h"

#include <QMap>
#include <QString>

namespace usws {

class ConfigStore;

// The passwords of the station (server share, FTP), kept out of config.xml
// because that file is read by other programs (the HIS component) and is
// often copied between stations. They live in "secrets.ini" in the station
// directory, mode 0600, one section per config section:
//
//   [/config/ServerStore]
//   S_ServerPwd=<percent-encoded UTF-8>
//
// Values are percent-encoded so that any character, line breaks included,
// survives the file.
class SecretStore
{
public:
    explicit SecretStore(QString path);

    static QString fileName() { return QStringLiteral("secrets.ini"); }
    // The settings that are passwords.
    static QList<SettingRef> secretKeys();
    static bool isSecret(const QString &section, const QString &key);

    QString path() const { return m_path; }
    QString value(SettingRef ref) const;
    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;

    // Changes one value and writes the whole file (0600, atomically).
    Status setValue(const QString &section, const QString &key, const QString &value);
    Status setValues(const QList<std::pair<SettingRef, QString>> &values);

private:
    void load();
    Status write() const;

    QString m_path;
    QMap<QString, QMap<QString, QString>> m_sections;
};

// Moves every password still found in config.xml into `secrets` and blanks it
// in config.xml, logging which keys moved (never a value). When secrets.ini
// cannot be written the passwords stay where they are, so nothing is lost.
Status moveSecretsOutOfConfig(ConfigStore &store, SecretStore &secrets);

} // namespace usws

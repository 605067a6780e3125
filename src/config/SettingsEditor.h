#pragma once

#include "SettingsCatalogue.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace usws {

class ConfigStore;

// How the settings window stores what an administrator changed: every key
// goes to config.xml (passwords to secrets.ini), which is saved before the
// call returns; keys that take effect at once also change their running
// value, and each such change is announced once through the notifier of the
// running settings. A key has the same effect whichever page stores it.
class SettingsEditor
{
public:
    SettingsEditor(ConfigStore &store, StartupSettings &running, QString secretsFile);

    // The stored value of a catalogued key, or its default: bool, int or
    // QString by the key's type. Passwords come from secrets.ini.
    QVariant stored(SettingRef ref) const;
    QString storedText(SettingRef ref) const { return stored(ref).toString(); }

    // Stores the values together: all are written, the file is saved once,
    // then running values change and are announced. A value of the wrong
    // type (an integer key given text that is not an integer) stores
    // nothing. Keys missing from the catalogue are refused.
    Status store(const QList<std::pair<SettingRef, QVariant>> &values);
    Status store(SettingRef ref, const QVariant &value) { return store({{ref, value}}); }

    // Strict integer conversion of a box's text; the error text names it.
    static Result<int> parseInteger(const QString &text);

    ConfigStore &configStore() const { return m_store; }
    StartupSettings &running() const { return m_running; }
    QString secretsFile() const { return m_secretsFile; }

private:
    ConfigStore &m_store;
    StartupSettings &m_running;
    QString m_secretsFile;
};

} // namespace usws

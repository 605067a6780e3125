/*
 * Handles settings edits from the settings window. Each value is looked up in the setting
 * catalogue and converted to its key's type. It is then written to the configuration store, or to
 * the secrets file if the key is a secret. store() checks every value before writing any. It then
 * writes the config keys, writes all secrets in one call and saves the configuration once. Only
 * after that does it update the running settings for keys whose effect is immediate.
 */
#include "SettingsEditor.h"

#include "SecretStore.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"

using namespace Qt::StringLiterals;

namespace usws {

// Keeps references, so the config store and the running settings must outlive the editor.
SettingsEditor::SettingsEditor(ConfigStore &store, StartupSettings &running, QString secretsFile)
    : m_store(store)
    , m_running(running)
    , m_secretsFile(std::move(secretsFile))
{}

Result<int> SettingsEditor::parseInteger(const QString &text)
{
    // Trims before parsing, so " 42 " gives 42, but the error message quotes the text exactly as
    // given.
    if (const std::optional<int> v = ConfigStore::parseInteger(text.trimmed()))
        return *v;
    return Result<int>::failure(u"'%1' 不是有效的整数值"_s.arg(text));
}

QVariant SettingsEditor::stored(SettingRef ref) const
{
    const SettingDef *def = findSetting(ref);
    if (!def)
        return {};
    // A secret key is read through a new SecretStore on each call. Every other key comes from the
    // config store. An unknown ref gives an empty QVariant.
    if (SecretStore::isSecret(def->section, def->key))
        return SecretStore(m_secretsFile).value(ref);
    return readStoredSetting(m_store, ref);
}

Status SettingsEditor::store(const QList<std::pair<SettingRef, QVariant>> &values)
{
    // Check everything first, so that a bad value stores nothing.
    QList<std::pair<const SettingDef *, QVariant>> checked;
    for (const auto &[ref, value] : values) {
        const SettingDef *def = findSetting(ref);
        if (!def)
            return Status::failure(u"未知的设置: "_s + QString::fromUtf16(ref.section) + u' ' +
                                   QString::fromUtf16(ref.key));
        QVariant v = value;
        // An Int key whose value already holds an int is kept as is. Any other value is parsed as
        // text, and a failure returns here, before anything is written.
        if (def->type == SettingType::Int && v.typeId() != QMetaType::Int) {
            const Result<int> n = parseInteger(v.toString());
            if (!n)
                return Status::failure(n.error());
            v = n.value();
        } else if (def->type == SettingType::Bool) {
            v = v.toBool();
        } else if (def->type == SettingType::String) {
            v = v.toString();
        }
        checked.append({def, v});
    }

    QList<std::pair<SettingRef, QString>> secrets;
    bool configChanged = false;
    for (const auto &[def, v] : checked) {
        if (SecretStore::isSecret(def->section, def->key)) {
            secrets.append({SettingRef{reinterpret_cast<const char16_t *>(def->section.utf16()),
                                       reinterpret_cast<const char16_t *>(def->key.utf16())},
                            v.toString()});
            continue;
        }
        Status w;
        switch (def->type) {
        case SettingType::Bool:
            w = m_store.writeBool(def->section, def->key, v.toBool());
            break;
        case SettingType::Int:
            w = m_store.writeInteger(def->section, def->key, v.toInt());
            break;
        case SettingType::String:
            w = m_store.writeString(def->section, def->key, v.toString());
            break;
        }
        // A failed write returns at once, before the secrets are written and before the config
        // store is saved.
        if (!w)
            return w;
        configChanged = true;
    }
    if (!secrets.isEmpty()) {
        SecretStore file(m_secretsFile);
        if (const Status st = file.setValues(secrets); !st) {
            appLog(u"系统设置"_s, st.error());
            return st;
        }
    }
    if (configChanged) {
        if (const Status st = m_store.save(); !st) {
            appLog(u"系统设置"_s, u"config.xml 保存失败: "_s + st.error());
            return st;
        }
    }
    // Runs only after everything has been stored, so running values never reflect a failed save.
    // Keys are applied in the order they were given.
    for (const auto &[def, v] : checked)
        if (def->effect == SettingEffect::AtOnce)
            m_running.apply(def->section, def->key, v);
    return {};
}

} // namespace usws

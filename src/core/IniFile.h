#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace usws {

// A read-only INI file with case-insensitive sections and keys, as the
// branding file and the list files of old stations are written. UTF-8, with a
// GB18030 fallback for files saved by older Windows tools.
class IniFile
{
public:
    IniFile() = default;
    static IniFile load(const QString &path);
    static IniFile fromBytes(const QByteArray &bytes);

    bool exists() const { return m_exists; }
    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    bool boolValue(const QString &section, const QString &key, bool fallback) const;

private:
    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };
    QList<Entry> m_entries;
    bool m_exists = false;
};

// Decodes legacy text: UTF-8 when it is valid UTF-8 (BOM removed), else GB18030.
QString decodeLegacyText(const QByteArray &bytes);

} // namespace usws

#pragma once

#include "Result.h"
#include "XmlTree.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace usws {

// The settings store on config.xml. A setting is addressed by a section path
// ("/config/Print") and a key (an attribute of the section element). Writes
// change memory only; a caller ends its batch of writes with save().
//
// The store always saves to the absolute path it was loaded from, atomically.
// A file that exists but does not parse makes the store read-only: the damaged
// file is copied aside and never overwritten.
class ConfigStore
{
public:
    enum class LoadState { NotLoaded, Loaded, Missing, Damaged };

    ConfigStore() = default;
    explicit ConfigStore(const QString &fileName);

    Status loadFromFile(const QString &path);
    LoadState loadState() const { return m_loadState; }
    bool isReadOnly() const { return m_readOnly; }
    QString fileName() const { return m_fileName; }
    // Copy of a damaged file, when one was made.
    QString damagedCopy() const { return m_damagedCopy; }

    Status save();
    Status saveToFile(const QString &path);

    XmlTree &document() { return m_document; }

    QString readNodeText(const QString &path, const QString &fallback);
    Status writeNodeText(const QString &path, const QString &value);
    Result<XmlElement *> findOrCreateNode(const QString &path);

    QString readString(const QString &section, const QString &key, const QString &fallback);
    // Strict: text that is not a decimal 32-bit integer is a failure.
    Result<int> readInteger(const QString &section, const QString &key, int fallback);
    // Start-up read: text that is not an integer gives the default and a log line.
    int readIntegerOr(const QString &section, const QString &key, int fallback);
    bool readBool(const QString &section, const QString &key, bool fallback);

    Status writeString(const QString &section, const QString &key, const QString &value);
    Status writeInteger(const QString &section, const QString &key, int value);
    Status writeBool(const QString &section, const QString &key, bool value);

    // Builds "/config/<name>" for a section named at run time (a table name),
    // refusing names that would address another section.
    static Result<QString> runtimeSection(const QString &name);

    // Value conversions shared with the settings window.
    static std::optional<int> parseInteger(const QString &text);
    static bool parseBool(const QString &text, bool fallback);
    static QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

    static QString missingFileMessage(const QString &path);
    static QString saveFailedMessage(const QString &reason);
    static QString damagedFileMessage(const QString &reason);

    // Larger files are treated as damaged: a settings file is a few hundred
    // kilobytes at most, and reading a huge one would stall the start.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    // Called with the user's text when a save fails (after it is logged), so
    // that the window whose command caused the save can tell the person.
    void setSaveFailureReporter(std::function<void(const QString &)> reporter)
    {
        m_saveFailureReporter = std::move(reporter);
    }

private:
    void removeStaleSaveFiles() const;

    QString m_fileName;
    XmlTree m_document;
    LoadState m_loadState = LoadState::NotLoaded;
    bool m_readOnly = false;
    QString m_damagedCopy;
    bool m_rootErrorLogged = false;
    std::function<void(const QString &)> m_saveFailureReporter;
};

// Counts entries of `directory` named prefix*.extension (letter case ignored,
// hidden entries included).
int CountFiles(const QString &directory, const QString &prefix, const QString &extension);
// A new GUID in braced upper-case form, "{XXXXXXXX-...}".
QString NewGuidString();
// Cuts the text up to the first separator off the front of `text` and returns it.
QString SplitFirst(QString &text, QChar separator);
// Splits `text` at `separator`; a trailing separator yields one more empty piece.
QStringList SplitString(const QString &text, QChar separator);

} // namespace usws

#pragma once

#include <QString>
#include <QStringList>

namespace usws {

// The station directory: the one writable folder holding config.xml,
// reportformat/, resource/, backimage/, lists and working files. Everything
// the workstation calls "the program directory" lives here.
class StationPaths
{
public:
    StationPaths() = default;
    explicit StationPaths(const QString &root);

    // --station DIR, else $USWS_STATION, else the executable's folder.
    static QString choose(const QStringList &arguments, const QString &executableDir);

    QString root() const { return m_root; }
    bool isValid() const { return !m_root.isEmpty(); }

    // A station-relative file name in Windows or POSIX form ("backimage\\boad.gif").
    QString file(const QString &relative) const;
    QString configFile() const { return file(QStringLiteral("config.xml")); }
    QString defaultLogFolder() const { return file(QStringLiteral("cslog")); }

private:
    QString m_root;
};

} // namespace usws

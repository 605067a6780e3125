/*
 * Reads and writes the INI files of the companion programs, each path built from the station
 * directory, and tests a database link file. Each getter loads its file afresh. Each setter passes
 * all of its section/key/value triples to one IniUpdate::write call, so the only state kept is the
 * station paths. testLinkFile is static and needs no station object.
 */
#include "CompanionSettings.h"

#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "core/IniFile.h"

#include <QAtomicInt>
#include <QDir>

using namespace Qt::StringLiterals;

namespace usws {

QString CompanionSettings::defaultUdlPath() const
{
    return m_station.file(u"DcmTool/Connect_Local.udl"_s);
}

QString CompanionSettings::hisLinkFile() const
{
    return IniFile::load(hisIniPath()).value(u"his"_s, u"HisDBLink"_s);
}

Status CompanionSettings::setHisLinkFile(const QString &path) const
{
    return IniUpdate::write(hisIniPath(), {{u"his"_s, u"HisDBLink"_s, path}});
}

CompanionSettings::Worklist CompanionSettings::worklist() const
{
    const IniFile ini = IniFile::load(worklistIniPath());
    // When a key is absent, the third argument is used instead: "AE", "1000" and the station's
    // Connect_Local.udl.
    return {ini.value(u"Quorvel"_s, u"LocalAE"_s, u"AE"_s), ini.value(u"Quorvel"_s, u"Port"_s, u"1000"_s),
            ini.value(u"Quorvel"_s, u"UDL_Path"_s, defaultUdlPath())};
}

Status CompanionSettings::setWorklist(const Worklist &w) const
{
    return IniUpdate::write(worklistIniPath(), {{u"Quorvel"_s, u"LocalAE"_s, w.localAE},
                                                {u"Quorvel"_s, u"Port"_s, w.port},
                                                {u"Quorvel"_s, u"UDL_Path"_s, w.udlPath}});
}

CompanionSettings::ImageReceiver CompanionSettings::imageReceiver(const QString &roomName) const
{
    const IniFile ini = IniFile::load(imageReceiverIniPath());
    // roomName is only the fallback for LocalName; a name already in the file wins over it.
    return {ini.value(u"AETitle"_s, u"Value"_s, u"WQ"_s), ini.value(u"Localport"_s, u"Value"_s, u"15000"_s),
            ini.value(u"LocalName"_s, u"Value"_s, roomName), ini.value(u"DBConfig"_s, u"UDL_Path"_s, defaultUdlPath())};
}

Status CompanionSettings::setImageReceiver(const ImageReceiver &r) const
{
    return IniUpdate::write(imageReceiverIniPath(), {{u"AETitle"_s, u"Value"_s, r.aeTitle},
                                                     {u"Localport"_s, u"Value"_s, r.localPort},
                                                     {u"LocalName"_s, u"Value"_s, r.localName},
                                                     {u"DBConfig"_s, u"UDL_Path"_s, r.udlPath}});
}

Status CompanionSettings::testLinkFile(const QString &linkFile, const QString &stationDir)
{
    if (linkFile.trimmed().isEmpty())
        return Status::failure(u"没有连接文件"_s);
    const Result<LinkFile> link = LinkFile::read(linkFile);
    if (!link)
        return Status::failure(link.error());
    // Each call takes the next counter value, so successive tests open connections named
    // link-test-0, link-test-1 and so on. Concurrent callers never get the same name.
    static QAtomicInt counter;
    const QString name = u"link-test-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    Result<std::unique_ptr<Database>> db = Database::open(link.value(), stationDir, name);
    if (!db)
        return Status::failure(db.error());
    // The unique_ptr releases the database when the function returns, after ping has given its
    // result.
    return db.value()->ping();
}

} // namespace usws

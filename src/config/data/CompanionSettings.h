#pragma once

#include "config/IniUpdate.h"
#include "core/Result.h"
#include "core/StationPaths.h"

#include <QString>

namespace usws {

// Settings of companion programs that the settings window edits besides
// config.xml: the HIS component's link file ("config.ini"), the worklist
// module ("DcmTool\Quorvel.ini") and the DICOM image receiver, whose settings
// the station keeps in "DcmTool\ImageReceiver.ini" (one section per value).
class CompanionSettings
{
public:
    explicit CompanionSettings(StationPaths station)
        : m_station(std::move(station))
    {}

    struct Worklist
    {
        QString localAE;
        QString port;
        QString udlPath;
    };
    struct ImageReceiver
    {
        QString aeTitle;
        QString localPort;
        QString localName;
        QString udlPath;
    };

    QString hisIniPath() const { return m_station.file(QStringLiteral("config.ini")); }
    QString worklistIniPath() const { return m_station.file(QStringLiteral("DcmTool/Quorvel.ini")); }
    QString imageReceiverIniPath() const { return m_station.file(QStringLiteral("DcmTool/ImageReceiver.ini")); }
    // "DcmTool/Connect_Local.udl" in the station directory.
    QString defaultUdlPath() const;

    QString hisLinkFile() const;
    Status setHisLinkFile(const QString &path) const;

    Worklist worklist() const;
    Status setWorklist(const Worklist &w) const;

    // `roomName` is the default of the receiver's station name.
    ImageReceiver imageReceiver(const QString &roomName) const;
    Status setImageReceiver(const ImageReceiver &r) const;

    // Opens the database a link file names and closes it again; the result
    // says whether it answered. Used by "测试" of the HIS link: the file is
    // never handed to the desktop to open.
    static Status testLinkFile(const QString &linkFile, const QString &stationDir);
    static QString testSucceededText() { return QStringLiteral("数据库连接成功!"); }
    static QString testFailedText() { return QStringLiteral("数据库连接失败: "); }

private:
    StationPaths m_station;
};

} // namespace usws

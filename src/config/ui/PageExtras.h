#pragma once

#include "core/StationPaths.h"

#include <QObject>

#include <functional>

class QLineEdit;

namespace usws {

class CataloguePage;
class SettingsEditor;
class SettingsWindow;
class StationDatabase;
class UserPrompt;

// The parts of the settings pages that go beyond keys of config.xml: the
// image-server list, the HIS link file and its test, the DICOM modules'
// files, the report logo, the server-share test and the demonstration
// picture. Slow work (a database or share that does not answer) runs off
// the window's thread and reports back, so the window never freezes.
class PageExtras final : public QObject
{
    Q_OBJECT

public:
    PageExtras(SettingsWindow &window, SettingsEditor &editor, UserPrompt &prompt, StationDatabase *dm,
               StationPaths station, QObject *parent = nullptr);

    // Chooses the logo file ("选择报告单logo图片"); a file dialog unless set.
    void setLogoChooser(std::function<QString()> chooser) { m_chooseLogo = std::move(chooser); }
    // Mounts the server share; ShareMount unless set (tests).
    using MountFunction = std::function<QString(const QString &path, const QString &user, const QString &password)>;
    void setMount(MountFunction mount) { m_mount = std::move(mount); }

Q_SIGNALS:
    // A background test ("测试") has reported.
    void testFinished();

private:
    void buildCapturePage(CataloguePage *page);
    void buildHisPage(CataloguePage *page);
    void buildPacsPage(CataloguePage *page);
    void buildHospitalPage(CataloguePage *page);
    void buildSystemPage(CataloguePage *page);
    // Runs `work` on a thread of its own and shows its result.
    void runTest(std::function<QString()> work, const QString &success);
    QString roomName() const;

    SettingsWindow &m_window;
    SettingsEditor &m_editor;
    UserPrompt &m_prompt;
    StationDatabase *m_dm;
    StationPaths m_station;
    std::function<QString()> m_chooseLogo;
    MountFunction m_mount;
};

} // namespace usws

/*
 * Ties the station databases to the main window. At creation it reacts to a failed connection
 * check by warning and ending the program with code 1, and to a lost connection with a warning
 * only. At first showing it loads the doctor, diagnosis and device lists and sets up the two
 * external-program commands. At exit it clears the work room's status.
 */
#include "DatabaseModule.h"

#include "ExternalProgram.h"
#include "shell/CompanionManager.h"
#include "shell/WorkstationShell.h"

#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "shell/UserPrompt.h"
#include <QAction>

#include <QApplication>

namespace usws {

DatabaseModule::DatabaseModule(StationDatabase &dm, std::function<QString()> caseNumber)
    : m_dm(dm)
    , m_caseNumber(std::move(caseNumber))
{}

void DatabaseModule::onCreate(WorkstationShell &form)
{
    UserPrompt *prompt = &form.prompt();
    if (ConnectionWatchdog *watchdog = m_dm.watchdog()) {
        QObject::connect(watchdog, &ConnectionWatchdog::checkFailed, &form.events(),
                         [prompt](const QString &logTitle, const QString &message, const QString &error) {
                             // The failure is logged and shown, companion programs are ended, and
                             // the message loop is told to exit with code 1.
                             appLog(logTitle, error);
                             prompt->warn(QStringLiteral("网络"), message);
                             CompanionManager().terminateAll();
                             QApplication::exit(1);
                         });
    }
    QObject::connect(&m_dm, &StationDatabase::connectionLost, &form.events(),
                     [prompt] { prompt->warn(QStringLiteral("数据库"), StationDatabase::connectionLostText()); });
}

void DatabaseModule::onFirstShow(WorkstationShell &form)
{
    // A failed query is logged under FormShow with the list's name and leaves that list empty, so
    // the first showing goes on.
    auto list = [](Result<QStringList> r, const QString &what) {
        if (!r) {
            appLog(QStringLiteral("FormShow"), what + QLatin1Char(' ') + r.error());
            return QStringList();
        }
        return r.value();
    };
    m_doctors = list(m_dm.doctorNames(), QStringLiteral("csdoctor"));
    m_clinical = list(m_dm.clinicalDiagnoses(), QStringLiteral("临床诊断"));
    m_auxiliary = list(m_dm.auxiliaryDiagnoses(), QStringLiteral("辅助诊断"));
    m_devices = list(m_dm.deviceModels(), QStringLiteral("设备型号"));
    m_positiveNegative = m_dm.positiveNegativeDefault();

    const DbSettings &s = m_dm.settings();
    setUpExternalProgram(form, QStringLiteral("外部程序一"), s.externalProgram1.path, s.externalProgram1.caption);
    setUpExternalProgram(form, QStringLiteral("外部程序二"), s.externalProgram2.path, s.externalProgram2.caption);
}

void DatabaseModule::setUpExternalProgram(WorkstationShell &form, const QString &command, const QString &path,
                                          const QString &caption)
{
    QAction *action = form.command(command);
    if (!action)
        return;
    if (!caption.isEmpty())
        action->setText(caption);
    // The caption is applied before this check, so a command with no path still shows its
    // configured name.
    if (path.trimmed().isEmpty())
        return; // an empty path does nothing
    UserPrompt *prompt = &form.prompt();
    form.provideCommand(command, [this, path, prompt, caption] {
        // The open case number is read at click time and passed as the program's only argument.
        // With no case open, or no number source, the program starts with no arguments.
        const QString number = m_caseNumber ? m_caseNumber() : QString();
        const Status st = startExternalProgram(path, number.isEmpty() ? QStringList() : QStringList{number});
        if (!st)
            prompt->warn(caption, st.error());
    });
}

void DatabaseModule::onExit(WorkstationShell &form)
{
    const QString room = form.context().settings.stringValue(keys::WorkRoomName);
    m_dm.clearRoomStatus(room); // logs its own record, whatever the answer
}

} // namespace usws

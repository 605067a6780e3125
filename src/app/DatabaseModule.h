#pragma once

#include "shell/WorkstationModule.h"

#include <QStringList>

#include <functional>

namespace usws {

class StationDatabase;

// The main window's use of the data module: the pick lists and external
// programs of the first showing, the room's designations at exit, and the
// connection watchdog's end of the program.
class DatabaseModule final : public WorkstationModule
{
public:
    // `caseNumber` gives the case number of the case form (the external
    // programs' only argument).
    DatabaseModule(StationDatabase &dm, std::function<QString()> caseNumber = {});

    QString moduleName() const override { return QStringLiteral("database"); }
    void onCreate(WorkstationShell &form) override;
    void onFirstShow(WorkstationShell &form) override;
    void onExit(WorkstationShell &form) override;

    // The lists read at the first showing, for the case form.
    const QStringList &doctors() const { return m_doctors; }
    const QStringList &clinicalDiagnoses() const { return m_clinical; }
    const QStringList &auxiliaryDiagnoses() const { return m_auxiliary; }
    const QStringList &deviceModels() const { return m_devices; }
    const QString &positiveNegativeDefault() const { return m_positiveNegative; }

private:
    void setUpExternalProgram(WorkstationShell &form, const QString &command, const QString &path,
                              const QString &caption);

    StationDatabase &m_dm;
    std::function<QString()> m_caseNumber;
    QStringList m_doctors;
    QStringList m_clinical;
    QStringList m_auxiliary;
    QStringList m_devices;
    QString m_positiveNegative;
};

} // namespace usws

#pragma once

#include "shell/WorkstationModule.h"

namespace usws {

class CopyDataRouter;
class ReportEditorsModule;

// The copied-data texts "tietu" and "tistr" from outside programs (an
// measurement or picture tool that has put its result on the clipboard):
// both paste the clipboard at the start of the findings. Registered while the
// main window runs, so nothing is routed to editors that are gone.
class PasteRoutesModule final : public WorkstationModule
{
public:
    PasteRoutesModule(CopyDataRouter &router, ReportEditorsModule &editors);

    QString moduleName() const override { return QStringLiteral("paste routes"); }
    void onCreate(WorkstationShell &form) override;
    void onClose(WorkstationShell &form) override;

private:
    CopyDataRouter &m_router;
    ReportEditorsModule &m_editors;
};

} // namespace usws

/*
 * Registers two copied-data prefixes with the router while the window lives, both mapped to one
 * action that pastes the clipboard at the start of the findings. Closing removes both again.
 */
#include "PasteRoutesModule.h"

#include "authoring/ui/ReportEditorsModule.h"
#include "core/AppLog.h"
#include "shell/ipc/CopyDataRouter.h"

namespace usws {

namespace {

const QString &pasteKey()
{
    // Built once and reused, so registration in onCreate and removal in onClose use the same key
    // text.
    static const QString key = QString::fromUtf16(ipc::CopyDataPaste);
    return key;
}

const QString &pasteAltKey()
{
    static const QString key = QString::fromUtf16(ipc::CopyDataPasteAlt);
    return key;
}

} // namespace

PasteRoutesModule::PasteRoutesModule(CopyDataRouter &router, ReportEditorsModule &editors)
    : m_router(router)
    , m_editors(editors)
{}

void PasteRoutesModule::onCreate(WorkstationShell &)
{
    // The copied text itself is ignored; the reply is Refused when the editors module could not
    // paste.
    const CopyDataRouter::Action paste = [this](const QString &) {
        if (m_editors.pasteClipboardAtFindingsStart())
            return IpcReply::Handled;
        appLog(QStringLiteral("粘贴"), QStringLiteral("剪贴板为空或所见不能编辑，未粘贴"));
        return IpcReply::Refused;
    };
    m_router.addPrefix(pasteKey(), paste);
    m_router.addPrefix(pasteAltKey(), paste);
}

void PasteRoutesModule::onClose(WorkstationShell &)
{
    m_router.remove(pasteKey());
    m_router.remove(pasteAltKey());
}

} // namespace usws

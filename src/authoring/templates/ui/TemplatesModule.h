#pragma once

#include "config/SettingsCatalogue.h"
#include "shell/WorkstationModule.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace usws {

class ConfigStore;
class Database;
class ReportEditorsModule;
class TemplateEditorWindow;
class TemplateSendWindow;
class TemplateTreePage;
class UserPrompt;

// The template tree on the page "模板术语", the send window, and the
// template editor behind "编辑词库" and "编辑模板". Templates reach the report
// editors of ReportEditorsModule directly as documents; the clipboard is
// never touched.
class TemplatesModule final : public WorkstationModule
{
public:
    struct Dependencies
    {
        // The template connection (`modconnect`), or nullptr without one.
        std::function<Database *()> database;
        ReportEditorsModule *editors = nullptr;
        // Whether the session's user holds B_EnableEditMod.
        std::function<bool()> mayEditTemplates;
        // The exam-part text of the open case.
        std::function<QString()> examPartText;
    };

    explicit TemplatesModule(Dependencies dependencies);
    ~TemplatesModule() override;

    QString moduleName() const override { return QStringLiteral("templates"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;
    void onClose(WorkstationShell &shell) override;

    // Runs the tree's queries again (after a reconnect, or "R").
    void reloadTree();
    // Sends the template `zid` as a double-click on it does.
    void sendTemplate(int zid);
    // "确定" of "正常部位": the normal templates of `parts`.
    void sendDefaultTemplates(const QStringList &parts);
    // "写入报告&W".
    void writeToReport();
    // "编辑词库" / "编辑模板", after the right check.
    void openEditor();

    TemplateTreePage *page() const;
    TemplateSendWindow *sendWindow() const;
    TemplateEditorWindow *editorWindow() const;

private:
    void setAppend(bool on);
    void storeFlag(SettingRef key, bool on);

    Dependencies m_deps;
    WorkstationShell *m_shell = nullptr;
    ConfigStore *m_params = nullptr;
    QPointer<TemplateTreePage> m_page;
    QPointer<TemplateSendWindow> m_send;
    QPointer<TemplateEditorWindow> m_editor;
};

} // namespace usws

/*
 * Wires the template tree page, the send window and the template editor into the shell, and
 * carries template text into the report editors as documents. onCreate builds the page and the
 * send window, restores the stored ticks and connects every signal. A double-click or a confirmed
 * parts list fills the send window through sendTemplate or sendDefaultTemplates, and writeToReport
 * copies the send window's two documents into the findings and conclusion editors. setAppend keeps
 * the append tick the same on the page, in the send window and in the config store. The editor
 * window is built on first use and built again after each close.
 */
#include "authoring/templates/ui/TemplatesModule.h"

#include "authoring/templates/TemplateDocuments.h"
#include "authoring/templates/TemplateSettings.h"
#include "authoring/templates/TemplateStore.h"
#include "authoring/templates/TemplateTexts.h"
#include "authoring/templates/ui/TemplateEditorWindow.h"
#include "authoring/templates/ui/TemplateSendWindow.h"
#include "authoring/templates/ui/TemplateTreePage.h"
#include "authoring/templates/ui/TemplateTreeWidget.h"
#include "authoring/ui/ReportEditorsModule.h"
#include "authoring/ui/ReportRichEdit.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/NewPatientPage.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QCheckBox>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTextDocument>

namespace usws {

TemplatesModule::TemplatesModule(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{}

TemplatesModule::~TemplatesModule()
{
    // Both members are QPointer, so a window that is already gone, such as an editor closed with
    // WA_DeleteOnClose, reads as null here and deleting it does nothing.
    delete m_editor;
    delete m_send;
}

TemplateTreePage *TemplatesModule::page() const
{
    return m_page;
}

TemplateSendWindow *TemplatesModule::sendWindow() const
{
    return m_send;
}

TemplateEditorWindow *TemplatesModule::editorWindow() const
{
    return m_editor;
}

void TemplatesModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    // m_params must be set before the stored ticks below are read and before any handler reaches
    // storeFlag.
    m_params = shell.context().params;
    QWidget *host = shell.rightPanel()->page(TemplateTexts::pageCaption());
    m_page = new TemplateTreePage(m_deps.database, host);
    host->layout()->addWidget(m_page);
    m_send = new TemplateSendWindow(*m_params, shell.dialogParent());

    const bool append = storedBool(*m_params, TemplateSettings::AppendToLast);
    m_page->appendBox()->setChecked(append);
    m_send->setAppend(append);
    m_page->showWindowBox()->setChecked(storedBool(*m_params, TemplateSettings::ShowSendWindow));
    QObject::connect(m_page->appendBox(), &QCheckBox::clicked, m_page, [this](bool on) { setAppend(on); });
    QObject::connect(m_send, &TemplateSendWindow::appendToggled, m_page, [this](bool on) { setAppend(on); });
    QObject::connect(m_page->showWindowBox(), &QCheckBox::clicked, m_page,
                     [this](bool on) { storeFlag(TemplateSettings::ShowSendWindow, on); });
    QObject::connect(m_page, &TemplateTreePage::reloadRequested, m_page, [this] { reloadTree(); });
    // sendTemplate ignores a zid of zero or below.
    QObject::connect(m_page->tree(), &QTreeWidget::itemDoubleClicked, m_page,
                     [this](QTreeWidgetItem *item) { sendTemplate(TemplateTreeWidget::zidOf(item)); });
    // The parts panel is filled from the open case's exam-part text, split into parts; without an
    // examPartText callback the text is empty.
    QObject::connect(m_page, &TemplateTreePage::normalPartsRequested, m_page, [this] {
        const QString text = m_deps.examPartText ? m_deps.examPartText() : QString();
        m_page->openPartsPanel(TemplateDocuments::splitExamParts(text));
    });
    QObject::connect(m_page, &TemplateTreePage::partsConfirmed, m_page,
                     [this](const QStringList &parts) { sendDefaultTemplates(parts); });
    QObject::connect(m_send, &TemplateSendWindow::writeRequested, m_send, [this] { writeToReport(); });
    // Showing the page closes the parts panel.
    QTabWidget *pages = shell.rightPanel()->pages();
    // Only a switch to the template page's own tab closes the panel.
    QObject::connect(pages, &QTabWidget::currentChanged, m_page, [this, pages, host](int index) {
        if (pages->widget(index) == host)
            m_page->closePartsPanel();
    });

    shell.provideCommand(TemplateTexts::editTemplatesToolItem(), [this] { openEditor(); });
    const QStringList menuTitles = {QStringLiteral("术语编辑 "), QStringLiteral("术语编辑")};
    // The edit item goes into the first of these top menus that the shell has, and only into that
    // one; if none exists, only the tool command above opens the editor.
    for (const QString &title : menuTitles) {
        if (QMenu *menu = shell.topMenu(title)) {
            QAction *item = menu->addAction(TemplateTexts::editTemplatesMenuItem());
            item->setObjectName(TemplateTexts::editTemplatesMenuItem());
            QObject::connect(item, &QAction::triggered, m_page, [this] { openEditor(); });
            break;
        }
    }
}

void TemplatesModule::onFirstShow(WorkstationShell &)
{
    // The tree's first query runs when the page is first shown, not in onCreate.
    reloadTree();
}

void TemplatesModule::onClose(WorkstationShell &)
{
    if (m_send)
        m_send->hide();
    if (m_editor)
        m_editor->close();
}

void TemplatesModule::reloadTree()
{
    if (m_page)
        m_page->tree()->reload();
}

void TemplatesModule::storeFlag(SettingRef key, bool on)
{
    m_params->writeBool(key.sectionName(), key.keyName(), on);
    m_params->save();
}

void TemplatesModule::setAppend(bool on)
{
    // The page's tick and the send window's tick are one setting.
    const QSignalBlocker quiet(m_page->appendBox());
    m_page->appendBox()->setChecked(on);
    m_send->setAppend(on);
    storeFlag(TemplateSettings::AppendToLast, on);
}

void TemplatesModule::sendTemplate(int zid)
{
    // The connection is fetched on every send, so a reconnect between sends is picked up.
    Database *db = m_deps.database ? m_deps.database() : nullptr;
    if (!db || zid <= 0)
        return;
    const Result<std::optional<TemplateRow>> row = TemplateStore(*db).row(zid);
    if (!row || !row.value())
        return; // a failed read is logged by the store
    // A template with neither findings nor conclusion text is not shown at all.
    if (row.value()->findings.isEmpty() && row.value()->conclusion.isEmpty())
        return;
    QTextDocument findings;
    QTextDocument conclusion;
    TemplateDocuments::load(&findings, row.value()->findings);
    TemplateDocuments::load(&conclusion, row.value()->conclusion);
    m_send->showTemplate(findings, conclusion);
    // With the show-window tick off, the template goes straight into the report, and writeToReport
    // then hides the window shown just above.
    if (!m_page->showWindowBox()->isChecked())
        writeToReport();
}

void TemplatesModule::sendDefaultTemplates(const QStringList &parts)
{
    Database *db = m_deps.database ? m_deps.database() : nullptr;
    if (!db || parts.isEmpty())
        return;
    QTextDocument findings;
    QTextDocument conclusion;
    // Each part's findings and conclusion are appended in the order defaultTemplates returns them,
    // and empty pieces are skipped. The one scratch document is cleared between its two loads.
    for (const TemplateRow &row : TemplateStore(*db).defaultTemplates(parts)) {
        QTextDocument part;
        TemplateDocuments::load(&part, row.findings);
        if (!part.isEmpty())
            TemplateDocuments::append(&findings, part);
        part.clear();
        TemplateDocuments::load(&part, row.conclusion);
        if (!part.isEmpty())
            TemplateDocuments::append(&conclusion, part);
    }
    // Only the findings decide: if they hold nothing but whitespace, the window is not shown, even
    // when conclusions were collected.
    if (findings.toPlainText().trimmed().isEmpty())
        return;
    // The window stays open: the parts' templates are chosen from there.
    m_send->showTemplate(findings, conclusion);
}

void TemplatesModule::writeToReport()
{
    // Both report editors must exist; otherwise the send window stays open and nothing is written.
    if (!m_deps.editors || !m_deps.editors->findings() || !m_deps.editors->conclusion())
        return;
    m_send->storeWidth();
    // The page's append tick chooses Append or Replace for both fields alike.
    const auto placement =
        m_page->appendBox()->isChecked() ? TemplateDocuments::Placement::Append : TemplateDocuments::Placement::Replace;
    ReportRichEdit *findings = m_deps.editors->findings();
    ReportRichEdit *conclusion = m_deps.editors->conclusion();
    // With the only-conclusion tick set, the findings editor is left as it was. Each insert passes
    // the target editor's own phrase-selection state.
    if (!m_page->onlyConclusionBox()->isChecked())
        TemplateDocuments::insert(findings->document(), *m_send->findingsDocument(), placement,
                                  findings->phraseSelectionEnabled());
    TemplateDocuments::insert(conclusion->document(), *m_send->conclusionDocument(), placement,
                              conclusion->phraseSelectionEnabled());
    m_send->hide();
    // The findings view, where the text just arrived.
    if (QTabWidget *bottom = m_shell->newPatientPage()->bottomPages(); bottom && bottom->count() > 1)
        bottom->setCurrentIndex(1);
}

void TemplatesModule::openEditor()
{
    // A missing permission callback counts as no right. The refusal is both logged and shown.
    if (!m_deps.mayEditTemplates || !m_deps.mayEditTemplates()) {
        appLog(TemplateTexts::rightsCaption(), TemplateTexts::noEditRight());
        m_shell->prompt().warn(TemplateTexts::rightsCaption(), TemplateTexts::noEditRight());
        return;
    }
    Database *db = m_deps.database ? m_deps.database() : nullptr;
    if (!db) {
        m_shell->prompt().warn(TemplateTexts::editorTitle(), TemplateTexts::notConnected());
        return;
    }
    // The window deletes itself on close and m_editor is a QPointer, so after each close it is
    // null and a fresh window is built and wired here.
    if (!m_editor) {
        m_editor = new TemplateEditorWindow(m_deps.database, *m_shell, m_shell->dialogParent());
        m_editor->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(m_editor, &TemplateEditorWindow::treeChanged, m_page, [this] { reloadTree(); });
        if (m_deps.editors) {
            ReportEditorsModule *editors = m_deps.editors;
            // The callbacks ask the module each time, so the editor always reaches the module's
            // current findings and conclusion widgets.
            m_editor->setReportEditors([editors] { return editors->findings(); },
                                       [editors] { return editors->conclusion(); });
        }
    }
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}

} // namespace usws

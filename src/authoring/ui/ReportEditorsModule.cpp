/*
 * Creates the report fields, two rich editors for findings and conclusion and two plain memos for
 * suggestion and critical value. It moves that one set of widgets between the bottom pages of the
 * new-patient page and captioned panels on the report page. onCreate runs in a fixed order:
 * fields, then the stored font and colours, then the report page with its tool bar and panels,
 * then the shared menu, because setActive needs both the tool bar and the menu. A press in a rich
 * editor makes it both the active editor and the menu target; a press in a memo only moves the
 * menu target to the conclusion.
 */
#include "authoring/ui/ReportEditorsModule.h"

#include "authoring/EditorSettings.h"
#include "authoring/ListFileAppend.h"
#include "authoring/ReportEditorTexts.h"
#include "authoring/ui/ReportEditorMenu.h"
#include "authoring/ui/ReportFieldPanel.h"
#include "authoring/ui/ReportFormatToolBar.h"
#include "authoring/ui/ReportRichEdit.h"
#include "core/AppLog.h"
#include "shell/NewPatientPage.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QClipboard>
#include <QColorDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace usws {

namespace {

// Calls back on every mouse press in the watched widget.
class PressWatcher final : public QObject
{
public:
    PressWatcher(QObject *parent, std::function<void()> onPress)
        : QObject(parent)
        , m_onPress(std::move(onPress))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only mouse presses trigger the callback. The base filter's result is returned, so the
        // press still reaches the memo.
        if (event->type() == QEvent::MouseButtonPress)
            m_onPress();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPress;
};

QPlainTextEdit *newMemo(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(objectName);
    memo->setAccessibleName(caption.trimmed());
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    return memo;
}

} // namespace

void ReportEditorsModule::onCreate(WorkstationShell &form)
{
    // A chooser set through setColourChooser before onCreate is kept; the real colour dialog is
    // the default only when none was set.
    if (!m_chooseColour) {
        m_chooseColour = [](const QColor &initial, QWidget *parent) { return QColorDialog::getColor(initial, parent); };
    }
    createFields(form);
    applyStoredLook(form);
    createReportPage(form);
    m_menu = new ReportEditorMenu(form.dialogParent());
    connectMenu(form);
    setActive(m_findings);
    m_menuTarget = m_findings;
    // The fields start in the bottom pages; reportPageToggled moves them later.
    placeEditors(false);

    QObject::connect(&form.events(), &ShellEvents::reportPageToggled, &form.events(),
                     [this](bool onReportPage) { placeEditors(onReportPage); });
    // The report-page command is enabled and its tooltip cleared only if the shell has that
    // command.
    if (QAction *pageSwitch = form.command(QStringLiteral("报告页面"))) {
        pageSwitch->setEnabled(true);
        pageSwitch->setToolTip(QString());
    }
}

bool ReportEditorsModule::pasteClipboardAtFindingsStart()
{
    // A read-only findings editor is refused first, so a released report never takes a paste.
    if (!m_findings || m_findings->isReadOnly())
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !m_findings->canPaste())
        return false;
    QTextCursor cursor = m_findings->textCursor();
    // The cursor is set to the start before pasting, so the clipboard text goes in ahead of the
    // existing findings rather than at the caret.
    cursor.movePosition(QTextCursor::Start);
    m_findings->setTextCursor(cursor);
    m_findings->paste();
    return true;
}

void ReportEditorsModule::createFields(WorkstationShell &form)
{
    QTabWidget *bottom = form.newPatientPage()->bottomPages();
    m_findingsPage = bottom->widget(1);   // "所见"
    m_conclusionPage = bottom->widget(2); // "提示"
    m_otherPage = bottom->widget(3);      // "其它"
    // Each home page gets its vertical layout here because placeEditors later adds the fields back
    // through homes[i]->layout().
    for (QWidget *page : {m_findingsPage, m_conclusionPage, m_otherPage}) {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
    }

    m_findings = new ReportRichEdit(m_findingsPage);
    m_findings->setObjectName(QStringLiteral("r_t"));
    m_findings->setAccessibleName(QStringLiteral("超声表现"));
    m_conclusion = new ReportRichEdit(m_conclusionPage);
    m_conclusion->setObjectName(QStringLiteral("r_bgts"));
    m_conclusion->setAccessibleName(QStringLiteral("超声提示"));
    m_suggestion = newMemo(QStringLiteral("R_JY_memo"), QStringLiteral("建议"), m_otherPage);
    m_critical = newMemo(QStringLiteral("Memo_Other1"), QStringLiteral(" 危机值"), m_otherPage);

    // Both rich editors get the same wiring. A press or a context-menu request makes the editor
    // active and the menu target, an edit marks the case unsaved, and refused input is logged and
    // warned about.
    for (ReportRichEdit *editor : {m_findings.data(), m_conclusion.data()}) {
        editor->setPhraseSelectionEnabled(false); // always off at start
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(editor, &ReportRichEdit::pressed, editor, [this](ReportRichEdit *e, Qt::MouseButton) {
            setActive(e);
            m_menuTarget = e;
        });
        QObject::connect(editor, &ReportRichEdit::markReportModified, &form.events(),
                         [&form] { form.setCaseSaved(false); });
        QObject::connect(editor, &QWidget::customContextMenuRequested, editor, [this, editor](const QPoint &at) {
            setActive(editor);
            m_menuTarget = editor;
            m_menu->popup(editor->mapToGlobal(at));
        });
        QObject::connect(editor, &ReportRichEdit::inputRefused, editor, [&form](const QString &reason) {
            appLog(QStringLiteral("报告编辑器"), reason);
            form.prompt().warn(QString(), reason);
        });
    }
    for (QPlainTextEdit *memo : {m_suggestion.data(), m_critical.data()}) {
        // Typing in either memo marks the case unsaved, as edits in the rich editors do.
        QObject::connect(memo, &QPlainTextEdit::textChanged, &form.events(), [&form] { form.setCaseSaved(false); });
        // A click in a memo points the menu's selection commands at the
        // conclusion; clipboard commands stay with the editor last pressed.
        memo->viewport()->installEventFilter(new PressWatcher(memo, [this] { m_menuTarget = m_conclusion; }));
        QObject::connect(memo, &QWidget::customContextMenuRequested, memo, [this, memo](const QPoint &at) {
            m_menuTarget = m_conclusion;
            m_menu->popup(memo->mapToGlobal(at));
        });
    }
}

void ReportEditorsModule::applyStoredLook(WorkstationShell &form)
{
    ConfigStore &params = *form.context().params;
    // The window colour before any stored one: what "clWindow" stands for.
    m_windowColour = m_findings->editorBackground();
    const EditorSettings::EditorFont font = EditorSettings::readEditorFont(params);
    const EditorSettings::EditorColours colours = EditorSettings::readEditorColours(params);
    for (ReportRichEdit *editor : {m_findings.data(), m_conclusion.data()})
        editor->applyDefaultFont(font.font, font.colour.value_or(editor->palette().color(QPalette::Text)));
    // Each stored background is optional; an editor without one keeps the window colour.
    if (colours.findings)
        m_findings->setEditorBackground(*colours.findings);
    if (colours.conclusion)
        m_conclusion->setEditorBackground(*colours.conclusion);
}

void ReportEditorsModule::createReportPage(WorkstationShell &form)
{
    m_reportPage = form.reportPage();
    m_toolBar = new ReportFormatToolBar(m_reportPage);
    m_reportPage->layout()->addWidget(m_toolBar);
    // One width from the settings is given to all four panels, memos included.
    const int width = form.context().settings.intValue(EditorSettings::RichWidthSetting);
    const struct
    {
        const char *caption;
        int stretch;
        bool rich;
    } fields[] = {{"超声表现", 3, true}, {"超声提示", 2, true}, {"建议", 1, false}, {" 危机值", 1, false}};
    for (const auto &f : fields) {
        auto *panel = new ReportFieldPanel(QString::fromUtf8(f.caption), m_reportPage);
        // The memos line up with the rich editors.
        panel->setFieldWidth(width);
        // The cast relies on the report page's layout being a box layout.
        static_cast<QBoxLayout *>(m_reportPage->layout())->addWidget(panel, f.stretch);
        m_panels.append(panel);
    }
}

void ReportEditorsModule::setActive(ReportRichEdit *editor)
{
    m_active = editor;
    // The tool bar and the menu always follow the active editor, so both must exist before the
    // first call.
    m_toolBar->setTarget(editor);
    m_menu->setTarget(editor);
}

void ReportEditorsModule::placeEditors(bool onReportPage)
{
    // One set of fields: beside the video in the bottom pages, or with their
    // captions on the report page.
    const QList<QWidget *> fields = {m_findings, m_conclusion, m_suggestion, m_critical};
    if (onReportPage) {
        // Panel i takes field i: the findings first, the critical-value memo last.
        for (int i = 0; i < fields.size(); ++i)
            m_panels[i]->place(fields[i]);
        return;
    }
    QWidget *const homes[] = {m_findingsPage, m_conclusionPage, m_otherPage, m_otherPage};
    for (int i = 0; i < fields.size(); ++i) {
        // Both memos return to the other page, the suggestion first. show() is needed because
        // setParent leaves the widget hidden.
        fields[i]->setParent(homes[i]);
        homes[i]->layout()->addWidget(fields[i]);
        fields[i]->show();
    }
}

void ReportEditorsModule::connectMenu(WorkstationShell &form)
{
    QObject::connect(m_menu, &ReportEditorMenu::disablePhraseSelectionRequested, m_menu, [this] {
        // Phrase markup is cleared in both rich editors, whichever one the menu was opened on.
        m_findings->clearPhraseMarkup();
        m_conclusion->clearPhraseMarkup();
    });
    QObject::connect(m_menu, &ReportEditorMenu::addToPhraseLibraryRequested, m_menu, [this, &form] {
        appendSelection(form, ReportEditorTexts::phraseLibraryFile(), ReportEditorTexts::addedToPhraseLibrary(),
                        ReportEditorTexts::phraseLibraryNotWritten());
    });
    QObject::connect(m_menu, &ReportEditorMenu::addToSymbolsRequested, m_menu, [this, &form] {
        appendSelection(form, ReportEditorTexts::customSymbolFile(), ReportEditorTexts::addedToSymbols(),
                        ReportEditorTexts::symbolsNotWritten());
    });
    QObject::connect(m_menu, &ReportEditorMenu::saveDefaultFontRequested, m_menu, [this, &form] {
        if (!m_menuTarget)
            return;
        // The menu target's current character format, font and text colour are written as the
        // default.
        const Status st =
            EditorSettings::writeEditorFont(*form.context().params, m_menuTarget->textCursor().charFormat(),
                                            m_menuTarget->font(), m_menuTarget->palette().color(QPalette::Text));
        if (!st) {
            form.prompt().warn(ReportEditorTexts::defaultFontCaption(), st.error());
            return;
        }
        // On success, the font is read back from the settings and applied to both editors as
        // applyStoredLook does at start, so what is shown matches what was stored.
        const EditorSettings::EditorFont font = EditorSettings::readEditorFont(*form.context().params);
        for (ReportRichEdit *editor : {m_findings.data(), m_conclusion.data()})
            editor->applyDefaultFont(font.font, font.colour.value_or(editor->palette().color(QPalette::Text)));
        form.prompt().inform(ReportEditorTexts::defaultFontCaption(), ReportEditorTexts::defaultFontSaved());
    });
    QObject::connect(m_menu, &ReportEditorMenu::chooseEditorBackgroundRequested, m_menu,
                     [this, &form] { chooseEditorBackground(form); });
}

void ReportEditorsModule::appendSelection(WorkstationShell &form, const QString &file, const QString &done,
                                          const QString &failed)
{
    if (!m_menuTarget)
        return;
    // The list file lies directly under the station root, with a slash between them.
    const QString path = form.context().station.root() + QLatin1Char('/') + file;
    // The menu target's selected text is appended as one line, and each result gets its own
    // answer.
    switch (appendLineToListFile(path, m_menuTarget->textCursor().selectedText())) {
    case ListAppendResult::EmptyText:
        form.prompt().inform(QString(), ReportEditorTexts::emptySelection());
        break;
    case ListAppendResult::Appended:
        form.prompt().inform(QString(), done);
        break;
    case ListAppendResult::FileMissing:
        break; // no list file at this station: nothing to add to
    case ListAppendResult::Failed:
        // The phrase did not reach the file: the doctor must know.
        appLog(QStringLiteral("词库"), failed + QStringLiteral(" ") + path);
        form.prompt().warn(QString(), failed);
        break;
    }
}

void ReportEditorsModule::chooseEditorBackground(WorkstationShell &form)
{
    // Without a menu target, the findings editor is the one coloured.
    ReportRichEdit *target = m_menuTarget ? m_menuTarget.data() : m_findings.data();
    const QColor chosen = m_chooseColour(target->editorBackground(), target);
    // An invalid colour means the dialog was cancelled.
    if (!chosen.isValid())
        return; // no colour chosen: nothing changes and nothing is said
    target->setEditorBackground(chosen);
    // Both colours are stored; the window's own colour is stored by its name.
    const Status st = EditorSettings::writeEditorColours(*form.context().params, m_findings->editorBackground(),
                                                         m_conclusion->editorBackground(), m_windowColour);
    if (st)
        form.prompt().inform(ReportEditorTexts::backgroundCaption(), ReportEditorTexts::backgroundSaved());
    else
        form.prompt().warn(ReportEditorTexts::backgroundCaption(), st.error());
}

} // namespace usws

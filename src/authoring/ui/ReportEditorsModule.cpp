#include "authoring/ui/ReportEditorsModule.h"

#include "authoring/EditorSettings.h"
#include "authoring/ListFileAppend.h"
#include "authoring/ReportEditorTexts.h"
#include "authoring/ui/ReportEditorMenu.h"
#include "authoring/ui/ReportFormatToolBar.h"
#include "authoring/ui/ReportRichEdit.h"
#include "shell/NewPatientPage.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QColorDialog>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace usws {

void ReportEditorsModule::onCreate(WorkstationShell &form)
{
    WorkstationContext &ctx = form.context();
    QTabWidget *bottom = form.newPatientPage()->bottomPages();
    m_findingsPage = bottom->widget(1);   // "所见"
    m_conclusionPage = bottom->widget(2); // "提示"
    m_otherPage = bottom->widget(3);      // "其它"
    for (QWidget *page : {m_findingsPage, m_conclusionPage, m_otherPage}) {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
    }

    m_findings = new ReportRichEdit(m_findingsPage);
    m_findings->setObjectName(QStringLiteral("r_t"));
    m_findings->setAccessibleName(QStringLiteral("超声所见"));
    m_conclusion = new ReportRichEdit(m_conclusionPage);
    m_conclusion->setObjectName(QStringLiteral("r_bgts"));
    m_conclusion->setAccessibleName(QStringLiteral("超声提示"));
    m_suggestion = new QPlainTextEdit(m_otherPage);
    m_suggestion->setObjectName(QStringLiteral("jianyi"));
    m_suggestion->setAccessibleName(QStringLiteral("建议"));

    // Stored font and colours; the phrase selection starts switched off.
    const EditorSettings::EditorFont font = EditorSettings::readEditorFont(*ctx.params);
    const EditorSettings::EditorColours colours = EditorSettings::readEditorColours(*ctx.params);
    for (ReportRichEdit *editor : {m_findings.data(), m_conclusion.data()}) {
        editor->applyDefaultFont(font.font, font.colour.value_or(editor->palette().color(QPalette::Text)));
        editor->setPhraseSelectionEnabled(false);
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(editor, &ReportRichEdit::pressed, editor,
                         [this](ReportRichEdit *e, Qt::MouseButton) { setActive(e); });
        QObject::connect(editor, &ReportRichEdit::markReportModified, &form.events(),
                         [&form] { form.setCaseSaved(false); });
        QObject::connect(editor, &QWidget::customContextMenuRequested, editor, [this, editor](const QPoint &at) {
            setActive(editor);
            m_menu->popup(editor->mapToGlobal(at));
        });
    }
    if (colours.findings)
        m_findings->setEditorBackground(*colours.findings);
    if (colours.conclusion)
        m_conclusion->setEditorBackground(*colours.conclusion);
    QObject::connect(m_suggestion, &QPlainTextEdit::textChanged, &form.events(), [&form] { form.setCaseSaved(false); });

    m_reportPage = form.reportPage();
    m_toolBar = new ReportFormatToolBar(m_reportPage);
    m_reportPage->layout()->addWidget(m_toolBar);
    m_menu = new ReportEditorMenu(form.dialogParent());
    connectMenu(form);
    setActive(m_findings);
    placeEditors(false);

    QObject::connect(&form.events(), &ShellEvents::reportPageToggled, &form.events(),
                     [this](bool onReportPage) { placeEditors(onReportPage); });
    if (QAction *pageSwitch = form.command(QStringLiteral("报告页面"))) {
        pageSwitch->setEnabled(true);
        pageSwitch->setToolTip(QString());
    }
}

void ReportEditorsModule::setActive(ReportRichEdit *editor)
{
    m_active = editor;
    m_toolBar->setTarget(editor);
    m_menu->setTarget(editor);
}

void ReportEditorsModule::placeEditors(bool onReportPage)
{
    // One set of editors: beside the video in the bottom pages, or stacked on
    // the report page.
    auto move = [](QWidget *w, QWidget *to) {
        w->setParent(to);
        to->layout()->addWidget(w);
        w->show();
    };
    if (onReportPage) {
        move(m_findings, m_reportPage);
        move(m_conclusion, m_reportPage);
        move(m_suggestion, m_reportPage);
    } else {
        move(m_findings, m_findingsPage);
        move(m_conclusion, m_conclusionPage);
        move(m_suggestion, m_otherPage);
    }
}

void ReportEditorsModule::connectMenu(WorkstationShell &form)
{
    const QString station = form.context().station.root();
    UserPrompt *prompt = &form.prompt();
    ConfigStore *params = form.context().params;
    QObject::connect(m_menu, &ReportEditorMenu::disablePhraseSelectionRequested, m_menu, [this] {
        m_findings->clearPhraseMarkup();
        m_conclusion->clearPhraseMarkup();
    });
    auto append = [this, station, prompt](const QString &file, const QString &done) {
        if (!m_active)
            return;
        const ListAppendResult r =
            appendLineToListFile(station + QLatin1Char('/') + file, m_active->textCursor().selectedText());
        if (r == ListAppendResult::EmptyText)
            prompt->inform(QString(), ReportEditorTexts::emptySelection());
        else if (r == ListAppendResult::Appended)
            prompt->inform(QString(), done);
    };
    QObject::connect(m_menu, &ReportEditorMenu::addToPhraseLibraryRequested, m_menu, [append] {
        append(ReportEditorTexts::phraseLibraryFile(), ReportEditorTexts::addedToPhraseLibrary());
    });
    QObject::connect(m_menu, &ReportEditorMenu::addToSymbolsRequested, m_menu,
                     [append] { append(ReportEditorTexts::customSymbolFile(), ReportEditorTexts::addedToSymbols()); });
    QObject::connect(m_menu, &ReportEditorMenu::saveDefaultFontRequested, m_menu, [this, params, prompt] {
        if (!m_active)
            return;
        const Status st = EditorSettings::writeEditorFont(*params, m_active->textCursor().charFormat(),
                                                          m_active->font(), m_active->palette().color(QPalette::Text));
        if (st)
            prompt->inform(ReportEditorTexts::defaultFontCaption(), ReportEditorTexts::defaultFontSaved());
        else
            prompt->warn(ReportEditorTexts::defaultFontCaption(), st.error());
    });
    QObject::connect(m_menu, &ReportEditorMenu::chooseEditorBackgroundRequested, m_menu, [this, params, prompt] {
        if (!m_active)
            return;
        const QColor chosen = QColorDialog::getColor(m_active->editorBackground(), m_active);
        if (!chosen.isValid())
            return; // no colour chosen: nothing changes and nothing is said
        m_active->setEditorBackground(chosen);
        const Status st = EditorSettings::writeEditorColours(*params, m_findings->editorBackground(),
                                                             m_conclusion->editorBackground(),
                                                             m_active->palette().color(QPalette::Base));
        if (st)
            prompt->inform(ReportEditorTexts::backgroundCaption(), ReportEditorTexts::backgroundSaved());
        else
            prompt->warn(ReportEditorTexts::backgroundCaption(), st.error());
    });
}

} // namespace usws

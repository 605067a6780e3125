/*
 * Builds a non-modal dialog with two phrase-choice editors, write and back buttons and the on-top
 * and append ticks, restoring the ticks and the width from the config store. showTemplate copies
 * the given documents into the editors, marks their choice groups through ChoiceGroups::mark and
 * gathers the distinct group names in m_groups. A click on a phrase then pops up candidates from
 * those groups, and a choice replaces the phrase in the editor that was clicked. Hiding stores the
 * width and empties editors and groups, except while setOnTop re-applies window flags, which
 * m_changingFlags marks.
 */
#include "authoring/templates/ui/TemplateSendWindow.h"

#include "authoring/templates/ChoiceGroups.h"
#include "authoring/templates/TemplateSettings.h"
#include "authoring/templates/TemplateTexts.h"
#include "authoring/templates/ui/CandidatePopup.h"
#include "authoring/templates/ui/PhraseChoiceEdit.h"
#include "config/SettingsCatalogue.h"
#include "core/ConfigStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace usws {

namespace {

// Replaces the target's whole content, formatting included, by inserting the source as one
// fragment into the cleared document; the undo stacks are then cleared so undo cannot bring back
// the previous template.
void copyInto(QTextDocument *target, const QTextDocument &source)
{
    target->clear();
    QTextCursor c(target);
    c.insertFragment(QTextDocumentFragment(&source));
    target->clearUndoRedoStacks();
}

} // namespace

TemplateSendWindow::TemplateSendWindow(ConfigStore &params, QWidget *parent)
    : QDialog(parent)
    , m_params(params)
{
    setObjectName(QStringLiteral("TemplateSendWindow"));
    setWindowTitle(TemplateTexts::sendWindowTitle());
    setModal(false);
    // Read once here, so a later change to the stored width does not resize the editors of a
    // window that already exists.
    const int richWidth = storedInt(params, keys::RichWidth);

    auto *layout = new QVBoxLayout(this);
    // Makes one caption and editor pair, the editor taking the stretch, and routes its phrase
    // clicks to offerCandidates together with the editor itself, so the popup knows which editor
    // to change.
    auto editor = [&](const QString &label, const QString &name) {
        auto *caption = new QLabel(label, this);
        layout->addWidget(caption);
        auto *e = new PhraseChoiceEdit(this);
        e->setObjectName(name);
        e->setAccessibleName(label);
        // "RichWidth" wide, as the report editors, centred.
        e->setFixedWidth(richWidth);
        layout->addWidget(e, 1, Qt::AlignHCenter);
        connect(e, &PhraseChoiceEdit::phraseClicked, this,
                [this, e](const QString &phrase, const QPoint &at) { offerCandidates(e, phrase, at); });
        return e;
    };
    m_findings = editor(TemplateTexts::findingsLabel(), QStringLiteral("edit_sj"));
    m_conclusion = editor(TemplateTexts::conclusionLabel(), QStringLiteral("edit_ts"));

    auto *bar = new QHBoxLayout;
    m_write = new QPushButton(TemplateTexts::writeToReport(), this);
    m_write->setObjectName(QStringLiteral("bt_WriteToReport"));
    m_write->setAccessibleName(TemplateTexts::writeToReport());
    m_back = new QPushButton(TemplateTexts::back(), this);
    m_back->setObjectName(QStringLiteral("RzBitBtn2"));
    m_back->setAccessibleName(TemplateTexts::back());
    m_onTop = new QCheckBox(TemplateTexts::onTop(), this);
    m_onTop->setObjectName(QStringLiteral("Check_FormTop"));
    m_onTop->setAccessibleName(TemplateTexts::onTop());
    m_append = new QCheckBox(TemplateTexts::append(), this);
    m_append->setObjectName(QStringLiteral("Check_ModInsertAdded"));
    m_append->setAccessibleName(TemplateTexts::append());
    bar->addWidget(m_onTop);
    bar->addWidget(m_append);
    bar->addStretch(1);
    bar->addWidget(m_write);
    bar->addWidget(m_back);
    layout->addLayout(bar);

    m_popup = new CandidatePopup(this);
    // A choice is dropped when the window was hidden meanwhile or the clicked editor is gone; the
    // QPointer turns null when that editor is destroyed.
    connect(m_popup, &CandidatePopup::chosen, this, [this](const QString &text) {
        if (isVisible() && m_popupTarget) {
            m_popupTarget->replaceClickedPhrase(text);
            m_popupTarget->setFocus();
        }
    });
    connect(m_write, &QPushButton::clicked, this, &TemplateSendWindow::writeRequested);
    // Closing hides the dialog, so hideEvent stores the width and empties it.
    connect(m_back, &QPushButton::clicked, this, &QDialog::close);
    connect(m_append, &QCheckBox::toggled, this, &TemplateSendWindow::appendToggled);

    // Before the first show the flag can be set directly; later toggles write and save the
    // setting, then go through setOnTop.
    const bool onTop = storedBool(params, TemplateSettings::SendWindowOnTop);
    m_onTop->setChecked(onTop);
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    connect(m_onTop, &QCheckBox::toggled, this, [this](bool on) {
        m_params.writeBool(TemplateSettings::SendWindowOnTop.sectionName(), TemplateSettings::SendWindowOnTop.keyName(),
                           on);
        m_params.save();
        setOnTop(on);
    });
    // The toggled connection already exists, so a stored true emits appendToggled here, before any
    // outside receiver can have connected.
    m_append->setChecked(storedBool(params, TemplateSettings::AppendToLast));
    const int width = storedInt(params, TemplateSettings::SendWindowWidth);
    // A stored width below 200 is raised to it, 120 giving 200 while 640 stays 640; the height
    // always starts at 560.
    resize(qMax(width, 200), 560);
}

void TemplateSendWindow::showTemplate(const QTextDocument &findings, const QTextDocument &conclusion)
{
    if (!isVisible())
        show();
    raise();
    // The popup and group list belong to the previous template, so both are reset before the new
    // texts arrive.
    m_popup->hide();
    m_groups.clear();
    copyInto(m_findings->document(), findings);
    copyInto(m_conclusion->document(), conclusion);
    // Groups from both documents go into one list in order of first appearance, a name found in
    // both kept once, so candidates for either editor are looked up across both texts.
    for (QTextDocument *d : {m_findings->document(), m_conclusion->document()}) {
        for (const QString &g : ChoiceGroups::mark(d))
            if (!m_groups.contains(g))
                m_groups.append(g);
        // Marking edits the document, so the stacks are cleared again to keep undo from removing
        // the marks.
        d->clearUndoRedoStacks();
    }
    m_findings->setLineWrapMode(QTextEdit::WidgetWidth);
    m_conclusion->setLineWrapMode(QTextEdit::WidgetWidth);
}

QTextDocument *TemplateSendWindow::findingsDocument() const
{
    return m_findings->document();
}

QTextDocument *TemplateSendWindow::conclusionDocument() const
{
    return m_conclusion->document();
}

void TemplateSendWindow::setAppend(bool on)
{
    // Blocking keeps a mirrored change from emitting appendToggled back out.
    const QSignalBlocker quiet(m_append);
    m_append->setChecked(on);
}

bool TemplateSendWindow::append() const
{
    return m_append->isChecked();
}

void TemplateSendWindow::storeWidth()
{
    m_params.writeInteger(TemplateSettings::SendWindowWidth.sectionName(), TemplateSettings::SendWindowWidth.keyName(),
                          width());
    m_params.save();
}

void TemplateSendWindow::offerCandidates(PhraseChoiceEdit *editor, const QString &phrase, const QPoint &at)
{
    // Any open popup closes first; an empty phrase or a template without groups leaves it closed
    // and the previous target unchanged.
    m_popup->hide();
    if (phrase.isEmpty() || m_groups.isEmpty())
        return;
    m_popupTarget = editor;
    m_popup->popup(ChoiceGroups::candidates(m_groups, phrase), at);
}

void TemplateSendWindow::setOnTop(bool on)
{
    // Changing the flag hides the window; its texts stay.
    const bool visible = isVisible();
    // Makes hideEvent skip storing and clearing during this flag change; show returns the window
    // only when it was visible before.
    m_changingFlags = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
    m_changingFlags = false;
}

void TemplateSendWindow::hideEvent(QHideEvent *event)
{
    m_popup->hide();
    // An ordinary hide, by close or the back button, saves the width and empties both editors and
    // the group list, so the next showTemplate starts clean.
    if (m_changingFlags) {
        QDialog::hideEvent(event);
        return;
    }
    storeWidth();
    m_findings->clear();
    m_conclusion->clear();
    m_groups.clear();
    QDialog::hideEvent(event);
}

void TemplateSendWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Rebuilt from the new size at every resize, replacing the title set in the constructor.
    setWindowTitle(TemplateTexts::sendWindowCaption(width(), height()));
}

} // namespace usws

/*
 * Builds a dialog over a report format folder and the ConfigStore: the templates a
 * ReportFormatStore finds there, buttons to open the designer, set the default or restore the
 * shipped templates, tick boxes that each write one flag at once, and a forced-font group written
 * only by its own button. fillList reads the folder and the stored default afresh and is rerun
 * after restoring and when the designer closes, so the list follows the folder. Each failed store
 * is shown through the UserPrompt and leaves the widgets as the user set them.
 */
#include "ReportFormatWindow.h"

#include "core/ConfigStore.h"
#include "output/OutputSettings.h"
#include "output/ReportFormatStore.h"
#include "output/designer/ui/ReportDesignerWindow.h"
#include "shell/UserPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace usws {

ReportFormatWindow::ReportFormatWindow(const QString &formatFolder, ConfigStore &params, UserPrompt &prompt,
                                       bool mayEditTemplates, QWidget *parent)
    : QDialog(parent)
    , m_folder(formatFolder)
    , m_params(params)
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("repinit"));
    setWindowTitle(QStringLiteral("修改报告单格式"));
    const OutputSettings settings = OutputSettings::read(params);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("RPTLst"));
    left->addWidget(m_list);
    m_default = new QLabel(this);
    left->addWidget(m_default);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    // Captions double as accessible names, and button() and tick() find controls by their text.
    auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setAccessibleName(caption);
        right->addWidget(b);
        return b;
    };
    QPushButton *edit = button(QStringLiteral("修改报告单"));
    // Without template rights, editing and setting the default are disabled and restoring is
    // hidden.
    edit->setEnabled(mayEditTemplates);
    connect(edit, &QPushButton::clicked, this, &ReportFormatWindow::openDesigner);
    QPushButton *setDefault = button(QStringLiteral("设为默认的报告格式"));
    setDefault->setEnabled(mayEditTemplates);
    connect(setDefault, &QPushButton::clicked, this, &ReportFormatWindow::setDefaultFromSelection);
    QPushButton *restore = button(QStringLiteral("恢复默认的报告格式"));
    restore->setVisible(mayEditTemplates);
    connect(restore, &QPushButton::clicked, this, &ReportFormatWindow::restoreShipped);

    // Each tick box stores its key as soon as it is toggled; there is no separate save for these.
    auto flag = [&](const QString &caption, SettingRef key, bool value) {
        auto *box = new QCheckBox(caption, this);
        box->setAccessibleName(caption);
        box->setChecked(value);
        connect(box, &QCheckBox::toggled, this, [this, box, key] { storeFlag(box, key); });
        right->addWidget(box);
    };
    flag(QStringLiteral("启用 Word打印"), keys::WordPrint, settings.wordPrint);
    // Wysiwyg starts from storedBool, the other two flags from the OutputSettings read above.
    flag(QStringLiteral("Wysiwyg(所见即所得)"), outputkeys::Wysiwyg, storedBool(params, outputkeys::Wysiwyg));
    flag(QStringLiteral("打印时显示打印对话框"), outputkeys::ShowPrintDialog, settings.showPrintDialog);

    auto *group = new QGroupBox(QStringLiteral("强制使用字符集"), this);
    auto *grid = new QGridLayout(group);
    m_charset = new QComboBox(group);
    m_charset->addItems(OutputSettings::charsetNames());
    // The charset box is not editable, so a stored name missing from the list leaves the first
    // entry current; the editable font box shows any stored name as its text.
    m_charset->setCurrentText(settings.fontCharset);
    m_fontName = new QComboBox(group);
    m_fontName->setEditable(true);
    m_fontName->addItems(QFontDatabase::families());
    m_fontName->setCurrentText(settings.fontName);
    m_fontUsed = new QCheckBox(QStringLiteral("开启强制字符集功能"), group);
    m_fontUsed->setChecked(settings.fontUsed);
    m_fontChange = new QCheckBox(QStringLiteral("字体随字符集改变"), group);
    m_fontChange->setChecked(storedBool(params, outputkeys::FontChange));
    auto *save = new QPushButton(QStringLiteral("保存"), group);
    save->setAccessibleName(QStringLiteral("保存"));
    // Charset, font name and both ticks are stored together, and only from this button.
    connect(save, &QPushButton::clicked, this, &ReportFormatWindow::saveForcedFont);
    grid->addWidget(m_charset, 0, 0);
    grid->addWidget(m_fontName, 0, 1);
    grid->addWidget(m_fontUsed, 1, 0);
    grid->addWidget(m_fontChange, 1, 1);
    grid->addWidget(save, 2, 1);
    right->addWidget(group);
    right->addStretch();
    layout->addLayout(right);
    fillList();
}

QPushButton *ReportFormatWindow::button(const QString &caption) const
{
    // Searches every child button, including those inside the group box, and returns the first
    // exact text match.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QCheckBox *ReportFormatWindow::tick(const QString &caption) const
{
    for (QCheckBox *b : findChildren<QCheckBox *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void ReportFormatWindow::fillList()
{
    const ReportFormatStore store(m_folder);
    const QString stored = OutputSettings::read(m_params).defaultFormat;
    // The stored default may be held under another name than the list shows; listedName maps it,
    // and the stored text is used when no mapping exists.
    const QString listed = store.listedName(stored).valueOr(stored);
    m_list->clear();
    m_list->addItems(store.formats());
    const QList<QListWidgetItem *> found = m_list->findItems(listed, Qt::MatchExactly);
    // A default that is not in the folder leaves no item selected, but the label below still names
    // it.
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
    m_default->setText(QStringLiteral("默认的报告格式:") + listed);
}

ReportDesignerWindow *ReportFormatWindow::openDesigner()
{
    QListWidgetItem *item = m_list->currentItem();
    // With no item selected the designer gets an empty name; when edit returns null nothing is
    // connected.
    auto *designer = ReportDesignerWindow::edit(this, m_folder, item ? item->text() : QString(), m_params, m_prompt);
    if (designer) {
        designer->setCaseLookup(findCase);
        // A template saved under a new name joins the list.
        connect(designer, &QDialog::finished, this, [this] { fillList(); });
    }
    return designer;
}

void ReportFormatWindow::setDefaultFromSelection()
{
    QListWidgetItem *item = m_list->currentItem();
    // With no selection nothing is stored or announced.
    if (!item)
        return;
    const QString name = item->text();
    const Status stored = OutputSettings::storeDefaultFormat(m_params, name);
    if (!stored) {
        m_prompt.warn(QStringLiteral("默认的报告格式"), stored.error());
        return;
    }
    m_default->setText(QStringLiteral("默认的报告格式:") + name);
    m_prompt.inform(QStringLiteral("默认的报告格式"),
                    QStringLiteral("设置:") + name + QStringLiteral(" 为默认的报告格式成功!"));
    // Emitted only after the store succeeded and the label changed.
    Q_EMIT defaultFormatChanged(name);
}

void ReportFormatWindow::restoreShipped()
{
    const Result<QStringList> written = ReportFormatStore(m_folder).restoreShipped();
    if (!written)
        m_prompt.warn(QStringLiteral("恢复默认的报告格式"), written.error());
    // The list is refilled whether or not restoring succeeded.
    fillList();
}

void ReportFormatWindow::saveForcedFont()
{
    const Status s = OutputSettings::storeForcedFont(m_params, m_fontUsed->isChecked(), m_fontChange->isChecked(),
                                                     m_charset->currentText(), m_fontName->currentText());
    if (!s)
        m_prompt.warn(QStringLiteral("强制使用字符集"), s.error());
}

void ReportFormatWindow::storeFlag(QCheckBox *box, SettingRef key)
{
    const Status s = OutputSettings::storeFlag(m_params, key, box->isChecked());
    if (!s)
        m_prompt.warn(windowTitle(), s.error());
}

} // namespace usws

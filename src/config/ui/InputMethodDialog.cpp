/*
 * Lists the input methods that InputMethodSwitcher reports as available and passes the chosen name
 * to two callbacks supplied by the owner: one applies it for this run, the other stores it as the
 * default. The dialog keeps no preference of its own. reload() refills the list each time the
 * dialog is opened and selects the first row.
 */
#include "InputMethodDialog.h"

#include "config/inputmethod/InputMethodSwitcher.h"
#include "shell/UserPrompt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace usws {

InputMethodDialog::InputMethodDialog(InputMethodSwitcher &switcher, UserPrompt &prompt,
                                     std::function<void(const QString &)> switchTo,
                                     std::function<QString(const QString &)> storeDefault, QWidget *parent)
    : QDialog(parent)
    , m_switcher(switcher)
    , m_prompt(prompt)
    , m_switchTo(std::move(switchTo))
    , m_storeDefault(std::move(storeDefault))
{
    setObjectName(u"输入法设置"_s);
    setWindowTitle(u"输入法设置"_s);
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(u"请选择你要使用的输入法"_s, this);
    auto *g = new QVBoxLayout(group);
    m_list = new QListWidget(group);
    m_list->setObjectName(u"methods"_s);
    g->addWidget(m_list);
    outer->addWidget(group);
    auto *row = new QHBoxLayout;
    auto *switchButton = new QPushButton(u"切换"_s, this);
    switchButton->setObjectName(u"切换"_s);
    auto *defaultButton = new QPushButton(u"设为默认"_s, this);
    defaultButton->setObjectName(u"设为默认"_s);
    row->addStretch(1);
    row->addWidget(switchButton);
    row->addWidget(defaultButton);
    outer->addLayout(row);

    // "切换" passes the name on even when it is empty and closes the dialog in either case; the
    // callback decides what an empty name means.
    connect(switchButton, &QPushButton::clicked, this, [this] {
        m_switchTo(chosen());
        accept();
    });
    connect(defaultButton, &QPushButton::clicked, this, [this] {
        const QString name = chosen();
        // Storing a default needs a chosen name.
        if (name.isEmpty()) {
            m_prompt.inform(windowTitle(), u"没有选择输入法!"_s);
            return;
        }
        const QString error = m_storeDefault(name);
        // A non-empty return from the store callback is shown as a warning, and the dialog stays
        // open.
        if (!error.isEmpty()) {
            m_prompt.warn(windowTitle(), error);
            return;
        }
        m_prompt.inform(windowTitle(), u"输入法设置成功!"_s);
    });
}

void InputMethodDialog::reload()
{
    m_list->clear();
    m_list->addItems(m_switcher.available());
    // Selecting row 0 makes chosen() non-empty whenever at least one method is installed.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

QString InputMethodDialog::chosen() const
{
    QListWidgetItem *item = m_list->currentItem();
    // Empty when no row is current.
    return item ? item->text() : QString();
}

} // namespace usws

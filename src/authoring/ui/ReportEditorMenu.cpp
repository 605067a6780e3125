/*
 * Builds the context menu shared by the report editors. Commands that act on one editor call it
 * directly through the target pointer; the rest only emit a signal for the owner to handle. Each
 * action's object name equals its caption, and action() looks actions up by caption text.
 */
#include "authoring/ui/ReportEditorMenu.h"

#include "authoring/ui/ReportRichEdit.h"

namespace usws {

ReportEditorMenu::ReportEditorMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("redpop"));
    connect(addCommand(QStringLiteral("停用词条选择功能")), &QAction::triggered, this,
            &ReportEditorMenu::disablePhraseSelectionRequested);
    connect(addCommand(QStringLiteral("添加选中词条到智能词库")), &QAction::triggered, this,
            &ReportEditorMenu::addToPhraseLibraryRequested);
    connect(addCommand(QStringLiteral("打开智能词库")), &QAction::triggered, this,
            &ReportEditorMenu::openPhraseLibraryRequested);
    addSeparator();
    // The target is a QPointer, so once that editor is destroyed it reads as null and the
    // clipboard and edit commands do nothing.
    connect(addCommand(QStringLiteral("复制")), &QAction::triggered, this, [this] {
        if (m_target)
            m_target->copy();
    });
    connect(addCommand(QStringLiteral("粘贴")), &QAction::triggered, this, [this] {
        if (m_target)
            m_target->paste();
    });
    connect(addCommand(QStringLiteral("剪切")), &QAction::triggered, this, [this] {
        if (m_target)
            m_target->cut();
    });
    addSeparator();
    connect(addCommand(QStringLiteral("撤消")), &QAction::triggered, this, [this] {
        if (m_target)
            m_target->undo();
    });
    connect(addCommand(QStringLiteral("全选")), &QAction::triggered, this, [this] {
        if (m_target)
            m_target->selectAll();
    });
    connect(addCommand(QStringLiteral("删除")), &QAction::triggered, this, [this] {
        if (m_target)
            m_target->deleteSelection();
    });
    addSeparator();
    connect(addCommand(QStringLiteral("添加选中字符到特殊符号")), &QAction::triggered, this,
            &ReportEditorMenu::addToSymbolsRequested);
    connect(addCommand(QStringLiteral("将选中字符的字体设为默认")), &QAction::triggered, this,
            &ReportEditorMenu::saveDefaultFontRequested);
    addSeparator();
    connect(addCommand(QStringLiteral("选择系统默认的输入法")), &QAction::triggered, this,
            &ReportEditorMenu::chooseInputMethodRequested);
    // Commands without any effect here stay in the menu's structure but are
    // not shown as dead items.
    addCommand(QStringLiteral("关闭输入法"))->setVisible(false);
    addSeparator();
    connect(addCommand(QStringLiteral("设置编辑器底色")), &QAction::triggered, this,
            &ReportEditorMenu::chooseEditorBackgroundRequested);
    // Hidden like the input-method item: it stays in the menu, so action() still finds it, but it
    // is never shown.
    addCommand(QStringLiteral("报告单字号更改"))->setVisible(false);
}

QAction *ReportEditorMenu::addCommand(const QString &caption)
{
    QAction *action = addAction(caption);
    // With the object name equal to the caption, the action can also be found with findChild by
    // that name.
    action->setObjectName(caption);
    return action;
}

QAction *ReportEditorMenu::action(const QString &caption) const
{
    // Searches in menu order and returns the first exact text match, hidden actions included.
    for (QAction *a : actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

} // namespace usws

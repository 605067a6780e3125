#pragma once

#include <QMenu>
#include <QPointer>

namespace usws {

class ReportRichEdit;

// The context menu shared by the report fields. Clipboard, undo, select-all
// and delete act on the target editor (the editor last pressed, also when
// the menu was opened over a memo); the other commands need the page's
// state and files and are signalled.
class ReportEditorMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ReportEditorMenu(QWidget *parent = nullptr);

    void setTarget(ReportRichEdit *editor) { m_target = editor; }
    ReportRichEdit *target() const { return m_target; }

    // The action with this caption, or nullptr.
    QAction *action(const QString &caption) const;

Q_SIGNALS:
    void disablePhraseSelectionRequested(); // "停用词条选择功能"
    void addToPhraseLibraryRequested();     // "添加选中词条到智能词库"
    void openPhraseLibraryRequested();      // "打开智能词库"
    void addToSymbolsRequested();           // "添加选中字符到特殊符号"
    void saveDefaultFontRequested();        // "将选中字符的字体设为默认"
    void chooseInputMethodRequested();      // "选择系统默认的输入法"
    void chooseEditorBackgroundRequested(); // "设置编辑器底色"

private:
    QAction *addCommand(const QString &caption);

    QPointer<ReportRichEdit> m_target;
};

} // namespace usws

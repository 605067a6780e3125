#pragma once

#include <QDialog>

#include <functional>

class QListWidget;

namespace usws {

class InputMethodSwitcher;
class UserPrompt;

// "输入法设置": the installed input methods, "切换" (for this run) and
// "设为默认" (stored as the user's preference for the next start).
class InputMethodDialog final : public QDialog
{
    Q_OBJECT

public:
    // `switchTo` makes a method the run's preference and applies it;
    // `storeDefault` stores the user's preference, returning an error text.
    InputMethodDialog(InputMethodSwitcher &switcher, UserPrompt &prompt, std::function<void(const QString &)> switchTo,
                      std::function<QString(const QString &)> storeDefault, QWidget *parent = nullptr);

    // Fills the list in the framework's order and selects the first.
    void reload();
    QListWidget *methods() const { return m_list; }

private:
    QString chosen() const;

    InputMethodSwitcher &m_switcher;
    UserPrompt &m_prompt;
    std::function<void(const QString &)> m_switchTo;
    std::function<QString(const QString &)> m_storeDefault;
    QListWidget *m_list = nullptr;
};

} // namespace usws

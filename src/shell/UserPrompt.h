#pragma once

#include <QString>

class QWidget;

namespace usws {

// The modal questions and messages of the shell, behind an interface so that
// tests can answer them without a person at the screen.
class UserPrompt
{
public:
    virtual ~UserPrompt() = default;
    // Yes/no box; `defaultYes` false makes "否" the default button.
    virtual bool askYesNo(const QString &caption, const QString &text, bool defaultYes) = 0;
    virtual void inform(const QString &caption, const QString &text) = 0;
    virtual void warn(const QString &caption, const QString &text) = 0;

    enum class Answer { Yes, No, Cancel };
    // Yes/no/cancel, kept above every window; without a person it takes the
    // yes/no default.
    virtual Answer askYesNoCancel(const QString &caption, const QString &text)
    {
        return askYesNo(caption, text, true) ? Answer::Yes : Answer::No;
    }
    // OK/cancel, kept above every window; true for OK.
    virtual bool confirm(const QString &caption, const QString &text) { return askYesNo(caption, text, true); }
};

// The real thing: QMessageBox with the application's Chinese buttons.
class MessageBoxPrompt final : public UserPrompt
{
public:
    explicit MessageBoxPrompt(QWidget *parent = nullptr)
        : m_parent(parent)
    {}
    bool askYesNo(const QString &caption, const QString &text, bool defaultYes) override;
    void inform(const QString &caption, const QString &text) override;
    void warn(const QString &caption, const QString &text) override;
    Answer askYesNoCancel(const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;

private:
    QWidget *m_parent;
};

} // namespace usws

#pragma once

#include <QString>

class QWidget;

namespace usws {

// The message boxes and input boxes of the user windows, behind a small
// interface so that tests can answer them and record what was shown.
class LoginPrompts
{
public:
    virtual ~LoginPrompts() = default;
    virtual void inform(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual bool askYesNo(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A masked input box; nothing when cancelled.
    virtual bool askSecret(QWidget *parent, const QString &caption, const QString &label, QString &value) = 0;

    // The prompts used when none is given: Qt's standard boxes.
    static LoginPrompts &standard();
};

} // namespace usws

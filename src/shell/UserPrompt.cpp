/*
 * Implements the prompts with QMessageBox, each modal on m_parent. The yes/no/cancel and OK/cancel
 * boxes are built by hand so they can carry the stay-on-top window flag, which the static helpers
 * do not set.
 */
#include "shell/UserPrompt.h"

#include <QMessageBox>

namespace usws {

bool MessageBoxPrompt::askYesNo(const QString &caption, const QString &text, bool defaultYes)
{
    // Any result other than Yes, including a box closed without choosing, gives false.
    return QMessageBox::question(m_parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPrompt::inform(const QString &caption, const QString &text)
{
    QMessageBox::information(m_parent, caption, text);
}

void MessageBoxPrompt::warn(const QString &caption, const QString &text)
{
    QMessageBox::warning(m_parent, caption, text);
}

UserPrompt::Answer MessageBoxPrompt::askYesNoCancel(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    m_parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel and every other result, such as closing the box, give Cancel.
    default:
        return Answer::Cancel;
    }
}

bool MessageBoxPrompt::confirm(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Only OK gives true; Cancel or closing the box gives false.
    return box.exec() == QMessageBox::Ok;
}

} // namespace usws

#include "shell/UserPrompt.h"

#include <QMessageBox>

namespace usws {

bool MessageBoxPrompt::askYesNo(const QString &caption, const QString &text, bool defaultYes)
{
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

} // namespace usws

/*
 * Implements the queue window's input boxes with QInputDialog, and runs its dialogs modally. Every
 * entry point first checks for an unattended run; in that case the box or dialog is not shown, the
 * skip is logged under its caption, and the result is a cancel.
 */
#include "QueueDialogs.h"

#include "core/AppLog.h"

#include <QDialog>
#include <QInputDialog>

namespace usws {

namespace {

bool unattended(const QString &caption)
{
    // Only the exact value 1 turns unattended mode on; an unset variable or any other value shows
    // the boxes.
    if (qEnvironmentVariableIntValue("USWS_UNATTENDED") != 1)
        return false;
    appLog(caption, QStringLiteral("unattended: cancelled"));
    return true;
}

} // namespace

bool runQueueDialog(QDialog &dialog)
{
    if (unattended(dialog.windowTitle()))
        return false;
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> InputBoxDialogs::askText(const QString &caption, const QString &label, const QString &initial)
{
    if (unattended(caption))
        return std::nullopt;
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, label, QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QString> InputBoxDialogs::askItem(const QString &caption, const QString &label, const QStringList &items)
{
    if (unattended(caption))
        return std::nullopt;
    bool ok = false;
    // Index 0 is preselected. The combo is editable, so a typed text can also be returned.
    const QString text = QInputDialog::getItem(m_parent, caption, label, items, 0, true, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

} // namespace usws

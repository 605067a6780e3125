#include "users/ui/LoginPrompts.h"

#include <QInputDialog>
#include <QMessageBox>

namespace usws {

namespace {
class StandardPrompts final : public LoginPrompts
{
public:
    void inform(QWidget *parent, const QString &caption, const QString &text) override
    {
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text) override
    {
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
    bool askSecret(QWidget *parent, const QString &caption, const QString &label, QString &value) override
    {
        bool ok = false;
        value = QInputDialog::getText(parent, caption, label, QLineEdit::Password, QString(), &ok);
        if (!ok)
            value.clear();
        return ok;
    }
};
} // namespace

LoginPrompts &LoginPrompts::standard()
{
    static StandardPrompts prompts;
    return prompts;
}

} // namespace usws

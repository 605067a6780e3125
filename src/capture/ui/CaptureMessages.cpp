#include "CaptureMessages.h"

#include "capture/CaptureBackend.h"

namespace usws {

QMessageBox::Icon messageBoxIcon(CaptureMessageIcon icon)
{
    switch (icon) {
    case CaptureMessageIcon::Information:
        return QMessageBox::Information;
    case CaptureMessageIcon::Warning:
        return QMessageBox::Warning;
    case CaptureMessageIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

void showCaptureMessagesOn(CaptureBackend *backend, QWidget *parent)
{
    QObject::connect(backend, &CaptureBackend::userMessage, parent,
                     [parent](const QString &text, const QString &caption, CaptureMessageIcon icon) {
                         QMessageBox box(messageBoxIcon(icon), caption, text, QMessageBox::Ok, parent);
                         box.exec();
                     });
}

} // namespace usws

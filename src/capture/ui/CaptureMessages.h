#pragma once

#include <QMessageBox>

namespace usws {

class CaptureBackend;
enum class CaptureMessageIcon;

QMessageBox::Icon messageBoxIcon(CaptureMessageIcon icon);

// Shows the back-end's messages (the vendor libraries' failure texts) as
// modal message boxes on `parent`.
void showCaptureMessagesOn(CaptureBackend *backend, QWidget *parent);

} // namespace usws

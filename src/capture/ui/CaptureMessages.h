#pragma once

class QObject;

namespace usws {

class CaptureBackend;
class UserPrompt;

// Shows the back-end's messages (the vendor libraries' failure texts)
// through the shell's prompt, so that an unattended run never waits on a box.
// Information goes out as information, everything else as a warning.
void showCaptureMessagesThrough(CaptureBackend *backend, UserPrompt &prompt, QObject *context);

} // namespace usws

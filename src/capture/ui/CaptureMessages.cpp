/*
 * Routes each userMessage of a capture back-end to the prompt. Information goes through inform;
 * every other icon goes through warn. The connection ends when the back-end or the context object
 * is destroyed.
 */
#include "CaptureMessages.h"

#include "capture/CaptureBackend.h"
#include "shell/UserPrompt.h"

namespace usws {

void showCaptureMessagesThrough(CaptureBackend *backend, UserPrompt &prompt, QObject *context)
{
    // The lambda keeps only this pointer, so the prompt must outlive the context object.
    UserPrompt *p = &prompt;
    QObject::connect(backend, &CaptureBackend::userMessage, context,
                     [p](const QString &text, const QString &caption, CaptureMessageIcon icon) {
                         if (icon == CaptureMessageIcon::Information)
                             p->inform(caption, text);
                         else
                             p->warn(caption, text);
                     });
}

} // namespace usws

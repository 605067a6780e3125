#pragma once

#include "core/Result.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QShortcut;

namespace usws {

// The workstation's global hot keys (capture, scan, document camera, quick
// background case): keys that act while another program has the focus.
// Keys are given as Windows virtual-key codes, as the settings store them;
// only the function keys F1..F12 (codes 112..123) are supported, without
// modifier keys.
//
// On an X11 display the keys are grabbed on the root window, with every
// NumLock/CapsLock combination, so they reach us whatever window has the
// focus; note that a grabbed key is then taken from every other program on
// the desktop. Without X11 (Wayland, offscreen) there are no global grabs:
// isGlobal() is false, a warning is logged once, and the same keys are made
// application-wide shortcuts of the window given to setFallbackParent(), so
// they act while one of the workstation's windows is active.
class GlobalHotkeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit GlobalHotkeys(QObject *parent = nullptr);
    ~GlobalHotkeys() override;

    bool isGlobal() const;

    // The window that carries the fallback shortcuts (without X11 only).
    void setFallbackParent(QObject *window);

    // Binds hot key `id` to a key. Binding an id again releases its old key
    // first; binding it to the key it has is a no-op. Fails (and logs) for a
    // key other than F1..F12, a key another hot key of ours has, or a key
    // another program has grabbed.
    Status registerKey(int id, int windowsVirtualKey);
    void unregisterKey(int id);
    void unregisterAll();
    // The code bound to `id`, or 0.
    int keyOf(int id) const;

    // 1..12 for the codes of F1..F12.
    static std::optional<int> functionKeyNumber(int windowsVirtualKey);
    static QKeySequence keySequenceFor(int windowsVirtualKey);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void activated(int id);

private:
    struct X11;
    struct Binding
    {
        int virtualKey = 0;
        QPointer<QShortcut> shortcut;
    };
    Status grab(int functionKey);
    void release(int virtualKey);
    void makeShortcut(int id, Binding &binding);

    std::unique_ptr<X11> m_x11;
    QHash<int, Binding> m_bindings;
    QPointer<QObject> m_fallbackParent;
};

} // namespace usws

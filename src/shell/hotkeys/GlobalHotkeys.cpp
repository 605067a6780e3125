/*
 * Binds hot-key ids to the function keys F1..F12, given as Windows virtual-key codes. On an X11
 * display each key is grabbed on every root window, for all its keycodes and lock-modifier
 * variants, and a native event filter turns the presses into activated(id). Elsewhere each binding
 * gets an application-wide QShortcut on the fallback parent, which works only while a workstation
 * window is active. m_bindings maps each id to its key and shortcut, and registerKey refuses a key
 * another id already holds.
 */
#include "GlobalHotkeys.h"

#include "core/AppLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QShortcut>

#ifdef USWS_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

namespace usws {

namespace {
const QString LogTitle = QStringLiteral("GlobalHotkeys");
// F1 is 112 and F12 is 123; the codes in between are F2..F11 in order.
constexpr int VirtualKeyF1 = 112;
constexpr int VirtualKeyF12 = 123;
} // namespace

#ifdef USWS_HAVE_XCB

// The X11 side: the connection Qt uses, its root windows and the keycodes
// grabbed for each function key.
struct GlobalHotkeys::X11
{
    static constexpr quint32 KeysymF1 = 0xffbe;      // XK_F1
    static constexpr quint32 KeysymNumLock = 0xff7f; // XK_Num_Lock

    xcb_connection_t *connection = nullptr;
    QList<xcb_window_t> roots;
    xcb_key_symbols_t *symbols = nullptr;
    // Mod2 is assumed until findNumLockMask finds the modifier that NumLock is really mapped to.
    uint16_t numLockMask = XCB_MOD_MASK_2;
    // Function key number -> its keycodes, while grabbed.
    QHash<int, QList<xcb_keycode_t>> grabbed;

    // The key-symbol table belongs to this struct; the connection is Qt's and is not closed here.
    ~X11()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    QList<xcb_keycode_t> keycodesOf(quint32 keysym) const
    {
        QList<xcb_keycode_t> codes;
        // The returned list ends at XCB_NO_SYMBOL and must be freed by the caller; a null list
        // gives no codes.
        xcb_keycode_t *list = xcb_key_symbols_get_keycode(symbols, keysym);
        for (xcb_keycode_t *k = list; k && *k != XCB_NO_SYMBOL; ++k)
            codes.append(*k);
        free(list);
        return codes;
    }

    void findNumLockMask()
    {
        const QList<xcb_keycode_t> numLock = keycodesOf(KeysymNumLock);
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply)
            return;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        // The mapping has eight rows (Shift, Lock, Control, Mod1..Mod5) of perModifier keycodes
        // each; the row holding a NumLock keycode gives the mask, so row 4 gives 1 << 4, which is
        // Mod2.
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < perModifier; ++i)
                if (codes[mod * perModifier + i] != 0 && numLock.contains(codes[mod * perModifier + i]))
                    numLockMask = uint16_t(1 << mod);
        free(reply);
    }

    // Without modifiers, with NumLock or CapsLock on, or both.
    QList<uint16_t> modifierVariants() const
    {
        // A passive grab matches only its exact modifier state, so each lock combination needs its
        // own grab.
        return {0, XCB_MOD_MASK_LOCK, numLockMask, uint16_t(XCB_MOD_MASK_LOCK | numLockMask)};
    }

    void ungrab(const QList<xcb_keycode_t> &codes)
    {
        // Releases every root, keycode and modifier combination that grab requested.
        for (xcb_window_t root : roots)
            for (xcb_keycode_t code : codes)
                for (uint16_t mods : modifierVariants())
                    xcb_ungrab_key(connection, code, root, mods);
        // Wait until the server has done it, so the key is free for other
        // programs (and for a new binding) when this returns.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
};

#else

struct GlobalHotkeys::X11
{};

#endif

GlobalHotkeys::GlobalHotkeys(QObject *parent)
    : QObject(parent)
{
#ifdef USWS_HAVE_XCB
    // Only an application running on the X11 platform has this native interface; on other
    // platforms it is null and the fallback shortcuts are used.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        m_x11 = std::make_unique<X11>();
        m_x11->connection = x11->connection();
        // One root per screen, so the key is caught whichever screen has focus.
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_x11->connection)); it.rem; xcb_screen_next(&it))
            m_x11->roots.append(it.data->root);
        m_x11->symbols = xcb_key_symbols_alloc(m_x11->connection);
        m_x11->findNumLockMask();
        // The filter sees every xcb event before Qt handles it.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
#endif
    if (!m_x11)
        appLog(LogTitle, QStringLiteral("no X11 display (platform %1): hot keys act only while a window of the "
                                        "workstation is active")
                             .arg(QGuiApplication::platformName()));
}

GlobalHotkeys::~GlobalHotkeys()
{
    // Grabs and shortcuts are released first, while the X11 state still exists.
    unregisterAll();
    if (m_x11 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool GlobalHotkeys::isGlobal() const
{
    return m_x11 != nullptr;
}

std::optional<int> GlobalHotkeys::functionKeyNumber(int windowsVirtualKey)
{
    if (windowsVirtualKey < VirtualKeyF1 || windowsVirtualKey > VirtualKeyF12)
        return std::nullopt;
    // 116 gives 5, that is F5.
    return windowsVirtualKey - VirtualKeyF1 + 1;
}

QKeySequence GlobalHotkeys::keySequenceFor(int windowsVirtualKey)
{
    const std::optional<int> n = functionKeyNumber(windowsVirtualKey);
    if (!n)
        return {};
    // Qt's function keys are consecutive, so F5 is Key_F1 + 4; a code outside F1..F12 gives an
    // empty sequence.
    return QKeySequence(Qt::Key(Qt::Key_F1 + (*n - 1)));
}

int GlobalHotkeys::keyOf(int id) const
{
    return m_bindings.value(id).virtualKey;
}

// On X11 the parent is only kept. Otherwise every binding registered before a window existed gets
// its shortcut now, and makeShortcut skips bindings that already have one.
void GlobalHotkeys::setFallbackParent(QObject *window)
{
    m_fallbackParent = window;
    if (m_x11)
        return;
    for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it)
        makeShortcut(it.key(), it.value());
}

Status GlobalHotkeys::registerKey(int id, int windowsVirtualKey)
{
    // Registering the same key again for the same id succeeds without touching the grab; key 0
    // never passes here and is rejected just below.
    if (keyOf(id) == windowsVirtualKey && windowsVirtualKey != 0)
        return {};
    const std::optional<int> fkey = functionKeyNumber(windowsVirtualKey);
    if (!fkey) {
        const QString error =
            QStringLiteral("hot key %1: key code %2 is not F1..F12; not registered").arg(id).arg(windowsVirtualKey);
        appLog(LogTitle, error);
        return Status::failure(error);
    }
    // Another id holding the same key makes the call fail; the id's own old key may be replaced.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (it.key() != id && it.value().virtualKey == windowsVirtualKey) {
            const QString error = QStringLiteral("hot key %1: F%2 is already hot key %3; not registered")
                                      .arg(id)
                                      .arg(*fkey)
                                      .arg(it.key());
            appLog(LogTitle, error);
            return Status::failure(error);
        }
    }
    // The old key is released before the new one is grabbed, so a failed grab leaves the id
    // without any key.
    unregisterKey(id);
    if (m_x11) {
        const Status grabbed = grab(*fkey);
        if (!grabbed) {
            appLog(LogTitle, QStringLiteral("hot key %1: %2").arg(id).arg(grabbed.error()));
            return grabbed;
        }
    }
    // operator[] creates the binding only once the key is known to be usable.
    Binding &binding = m_bindings[id];
    binding.virtualKey = windowsVirtualKey;
    // With X11 no shortcut is made, because the event filter already reports the presses.
    if (!m_x11)
        makeShortcut(id, binding);
    appLog(LogTitle, QStringLiteral("hot key %1 is F%2%3")
                         .arg(id)
                         .arg(*fkey)
                         .arg(m_x11 ? QString() : QStringLiteral(" (window only)")));
    return {};
}

void GlobalHotkeys::unregisterKey(int id)
{
    const auto it = m_bindings.find(id);
    if (it == m_bindings.end())
        return;
    release(it.value().virtualKey);
    delete it.value().shortcut.data();
    m_bindings.erase(it);
}

void GlobalHotkeys::unregisterAll()
{
    // The ids are copied first, because unregisterKey erases entries from the map being walked.
    const QList<int> ids = m_bindings.keys();
    for (int id : ids)
        unregisterKey(id);
}

void GlobalHotkeys::makeShortcut(int id, Binding &binding)
{
    // Without a window the shortcut is made later by setFallbackParent; an existing shortcut is
    // kept.
    if (!m_fallbackParent || binding.shortcut)
        return;
    auto *shortcut = new QShortcut(keySequenceFor(binding.virtualKey), m_fallbackParent.data());
    // ApplicationShortcut fires while any window of the application is active, not only the
    // parent.
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id] { Q_EMIT activated(id); });
    binding.shortcut = shortcut;
}

Status GlobalHotkeys::grab(int functionKey)
{
#ifdef USWS_HAVE_XCB
    // The function-key keysyms are consecutive from F1, so F5 is KeysymF1 + 4.
    const QList<xcb_keycode_t> codes = m_x11->keycodesOf(X11::KeysymF1 + quint32(functionKey - 1));
    if (codes.isEmpty())
        return Status::failure(QStringLiteral("F%1 has no key on this keyboard").arg(functionKey));
    QList<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : m_x11->roots)
        for (xcb_keycode_t code : codes)
            for (uint16_t mods : m_x11->modifierVariants())
                cookies.append(xcb_grab_key_checked(m_x11->connection, 1, root, mods, code, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC));
    bool failed = false;
    // Waits for every request; an error, such as another client already holding the grab, marks
    // the whole key as failed.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_x11->connection, cookie)) {
            failed = true;
            free(error);
        }
    }
    if (failed) {
        // Combinations that did succeed are released again, so the key is never left partly
        // grabbed.
        m_x11->ungrab(codes);
        return Status::failure(QStringLiteral("F%1 is taken by another program").arg(functionKey));
    }
    m_x11->grabbed.insert(functionKey, codes);
    return {};
#else
    Q_UNUSED(functionKey)
    return Status::failure(QStringLiteral("built without X11 support"));
#endif
}

void GlobalHotkeys::release(int virtualKey)
{
#ifdef USWS_HAVE_XCB
    const std::optional<int> fkey = functionKeyNumber(virtualKey);
    if (!m_x11 || !fkey || !m_x11->grabbed.contains(*fkey))
        return;
    // take removes the record and hands its keycodes to ungrab in one step.
    m_x11->ungrab(m_x11->grabbed.take(*fkey));
#else
    Q_UNUSED(virtualKey)
#endif
}

bool GlobalHotkeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result)
#ifdef USWS_HAVE_XCB
    if (!m_x11 || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; it is masked so those presses count too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Only the bare key: NumLock and CapsLock do not count, other modifiers do.
    const uint16_t ignored = XCB_MOD_MASK_LOCK | m_x11->numLockMask;
    // The low eight bits are the keyboard modifiers and the higher bits are mouse buttons; F5 with
    // CapsLock passes, while Ctrl+F5 is left to the rest of the program.
    if ((press->state & 0xff & ~ignored) != 0)
        return false;
    for (auto it = m_x11->grabbed.cbegin(); it != m_x11->grabbed.cend(); ++it) {
        if (!it.value().contains(press->detail))
            continue;
        // The grabbed function-key number maps back to its virtual key to find the binding's id.
        const int virtualKey = VirtualKeyF1 + it.key() - 1;
        for (auto b = m_bindings.cbegin(); b != m_bindings.cend(); ++b) {
            if (b.value().virtualKey == virtualKey) {
                Q_EMIT activated(b.key());
                // Returning true consumes the press, so Qt does not also deliver it to a window.
                return true;
            }
        }
    }
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return false;
}

} // namespace usws

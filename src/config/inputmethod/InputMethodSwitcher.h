#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace usws {

// Switches the desktop's input method, so that typing in a text field
// starts in the method a user prefers. Back-ends: fcitx5 over D-Bus, ibus
// through its command, and none (when neither runs). Every method is called
// on the user-interface thread and returns quickly: a framework that does
// not answer within a short time-out counts as absent.
class InputMethodSwitcher
{
public:
    virtual ~InputMethodSwitcher() = default;

    virtual QString backendName() const = 0;
    // Installed input methods by their framework names ("pinyin",
    // "keyboard-us"), in the framework's order.
    virtual QStringList available() = 0;
    // Makes `name` the active input method; false when it could not.
    virtual bool activate(const QString &name) = 0;
    virtual QString current() = 0;

    // The back-end of the running desktop: fcitx5 when its controller
    // answers on the session bus, else ibus when its daemon answers, else none.
    static std::unique_ptr<InputMethodSwitcher> detect();
};

// When no input-method framework runs: nothing to list or switch.
class NoInputMethod final : public InputMethodSwitcher
{
public:
    QString backendName() const override { return QStringLiteral("none"); }
    QStringList available() override { return {}; }
    bool activate(const QString &) override { return false; }
    QString current() override { return {}; }
};

// fcitx5: service org.fcitx.Fcitx5, path /controller, interface
// org.fcitx.Fcitx.Controller1.
class Fcitx5InputMethod final : public InputMethodSwitcher
{
public:
    static bool isRunning();
    QString backendName() const override { return QStringLiteral("fcitx5"); }
    QStringList available() override;
    bool activate(const QString &name) override;
    QString current() override;
};

// ibus through "ibus list-engine" and "ibus engine <name>" (an argument list,
// no shell).
class IbusInputMethod final : public InputMethodSwitcher
{
public:
    static bool isRunning();
    QString backendName() const override { return QStringLiteral("ibus"); }
    QStringList available() override;
    bool activate(const QString &name) override;
    QString current() override;
};

} // namespace usws

/*
 * Implements the fcitx5 and ibus back-ends and picks one of them at start. fcitx5 is driven over
 * the session D-Bus through a controller interface built afresh for each call. ibus is driven by
 * running its command with an argument list and reading its output. Both back-ends share
 * kTimeoutMs, so a framework that hangs costs at most that long per call and then counts as
 * failed.
 */
#include "InputMethodSwitcher.h"

#include "core/AppLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

constexpr int kTimeoutMs = 1500;

const QString kFcitxService = u"org.fcitx.Fcitx5"_s;

std::unique_ptr<QDBusInterface> fcitxController()
{
    auto iface = std::make_unique<QDBusInterface>(kFcitxService, u"/controller"_s, u"org.fcitx.Fcitx.Controller1"_s,
                                                  QDBusConnection::sessionBus());
    // Without this time-out, calls would wait for the bus's default time-out and hold up the
    // user-interface thread.
    iface->setTimeout(kTimeoutMs);
    return iface;
}

// Runs ibus with arguments; its output, or nothing when it failed.
std::optional<QString> runIbus(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(u"ibus"_s);
    if (program.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(program, arguments);
    // On time-out the process is killed and given half a second more to exit, so the ibus child
    // does not outlive the call.
    if (!p.waitForFinished(kTimeoutMs)) {
        p.kill();
        p.waitForFinished(500);
        return std::nullopt;
    }
    // A crash or a non-zero exit counts as failure, the same as a missing executable.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

std::unique_ptr<InputMethodSwitcher> InputMethodSwitcher::detect()
{
    // fcitx5 is tried first, so when both frameworks answer, the fcitx5 back-end is chosen.
    if (Fcitx5InputMethod::isRunning())
        return std::make_unique<Fcitx5InputMethod>();
    if (IbusInputMethod::isRunning())
        return std::make_unique<IbusInputMethod>();
    return std::make_unique<NoInputMethod>();
}

bool Fcitx5InputMethod::isRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kFcitxService);
    return registered.isValid() && registered.value();
}

QStringList Fcitx5InputMethod::available()
{
    // AvailableInputMethods: a(ssssssb) of unique name, name, native name,
    // icon, label, language code and whether it can be configured.
    const QDBusMessage reply = fcitxController()->call(u"AvailableInputMethods"_s);
    QStringList names;
    // A D-Bus error, a time-out or an empty reply is logged and yields an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        appLog(u"输入法"_s, u"fcitx5 AvailableInputMethods: "_s + reply.errorMessage());
        return names;
    }
    // All seven fields of each structure must be read to move on to the next one; only the unique
    // name is kept.
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString unique, name, native, icon, label, language;
        bool configurable = false;
        arg.beginStructure();
        arg >> unique >> name >> native >> icon >> label >> language >> configurable;
        arg.endStructure();
        names << unique;
    }
    arg.endArray();
    return names;
}

bool Fcitx5InputMethod::activate(const QString &name)
{
    const QDBusMessage reply = fcitxController()->call(u"SetCurrentIM"_s, name);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        appLog(u"输入法"_s, u"fcitx5 SetCurrentIM %1: %2"_s.arg(name, reply.errorMessage()));
        return false;
    }
    return true;
}

QString Fcitx5InputMethod::current()
{
    const QDBusReply<QString> reply = fcitxController()->call(u"CurrentInputMethod"_s);
    // An error or a time-out gives an empty name.
    return reply.isValid() ? reply.value() : QString();
}

bool IbusInputMethod::isRunning()
{
    // Success means the ibus command ran and exited with 0 within the time-out. That is taken to
    // mean the daemon is running.
    return runIbus({u"engine"_s}).has_value();
}

QStringList IbusInputMethod::available()
{
    // Lines of engines are indented under their language: "  pinyin - Pinyin".
    QStringList names;
    const std::optional<QString> out = runIbus({u"list-engine"_s});
    if (!out)
        return names;
    for (const QString &line : out->split(u'\n')) {
        // Language headings start in the first column and are skipped. For example, "  pinyin -
        // Pinyin" gives "pinyin".
        if (!line.startsWith(u' '))
            continue;
        const QString name = line.trimmed().section(u" - "_s, 0, 0).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool IbusInputMethod::activate(const QString &name)
{
    return runIbus({u"engine"_s, name}).has_value();
}

QString IbusInputMethod::current()
{
    // The output is trimmed to drop the line break at its end. A failed call gives an empty name.
    return runIbus({u"engine"_s}).value_or(QString()).trimmed();
}

} // namespace usws

// uswsctl: speaks the workstation's local message protocol from the command
// line. Outside programs, scripts and tests use it to reach a running
// workstation, and "listen" stands in for a peer program the workstation
// sends texts to.

#include "shell/ipc/HandoffFile.h"
#include "shell/ipc/IpcProtocol.h"
#include "shell/ipc/LocalEndpoint.h"
#include "shell/ipc/RuntimeDir.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace usws;

namespace {

// Exit codes: the reply code itself (0 handled, 1 unknown, 2 refused,
// 3 malformed); these for failures before a reply.
constexpr int ExitNoEndpoint = 4;
// Returned for a bad command line: wrong argument count, an unknown command or a message number
// that is not a number.
constexpr int ExitUsage = 64;

// A single stdout stream made on first use and shared by every caller; the lines are flushed by
// hand where a script waits on them.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Same for stderr; error lines go here so stdout carries only replies and received messages.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// --station wins over USWS_STATION; with neither set the result is an empty string.
QString stationDir(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("station")))
        return parser.value(QStringLiteral("station"));
    return qEnvironmentVariable("USWS_STATION");
}

// An explicit --handoff path is used as given; otherwise the file is found through the runtime
// directory of the station.
HandoffFile handoffFile(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("handoff")))
        return HandoffFile(parser.value(QStringLiteral("handoff")));
    return HandoffFile(RuntimeDir::locate(stationDir(parser)).handoffFile());
}

// The workstation's socket: --socket, else the one its hand-off file names.
QString endpointSocket(const QCommandLineParser &parser)
{
    // --socket bypasses the hand-off file altogether.
    if (parser.isSet(QStringLiteral("socket")))
        return parser.value(QStringLiteral("socket"));
    const HandoffFile handoff = handoffFile(parser);
    // A missing hand-off file is taken to mean the workstation is not running; the empty result
    // makes send return ExitNoEndpoint.
    if (!handoff.exists()) {
        err() << "uswsctl: the workstation is not running (no hand-off file " << handoff.path() << ")\n";
        return {};
    }
    const QString socket = handoff.endpointSocket();
    // The file exists but names no socket: the message is printed and the empty string still goes
    // back to the caller.
    if (socket.isEmpty())
        err() << "uswsctl: " << handoff.path() << " names no endpoint\n";
    return socket;
}

// Finds the socket, sends one message, prints the reply and turns the reply code into the exit
// code.
int send(const QCommandLineParser &parser, quint32 number, const QByteArray &payload)
{
    const QString socket = endpointSocket(parser);
    if (socket.isEmpty())
        return ExitNoEndpoint;
    bool ok = false;
    // A --timeout that does not parse falls back to 5000 ms: --timeout abc waits 5000 ms,
    // --timeout 200 waits 200.
    const int timeout = parser.value(QStringLiteral("timeout")).toInt(&ok);
    const Result<quint32> reply = sendLocalMessage(socket, number, payload, ok ? timeout : 5000);
    // No reply at all (no connection or no answer in time) counts as an unreachable endpoint.
    if (!reply) {
        err() << "uswsctl: " << reply.error() << '\n';
        return ExitNoEndpoint;
    }
    out() << "reply " << reply.value() << ' ' << ipcReplyName(reply.value()) << '\n';
    out().flush();
    // Codes 0 to 3 pass through as the exit code; any higher code exits with 4, so reply 7 gives
    // exit 4.
    return reply.value() <= 3 ? int(reply.value()) : ExitNoEndpoint;
}

// Pretends to be the peer window <title>: prints each message as number, tab and text on its own
// line, answers with a fixed code and can stop after a set number of messages.
int listen(const QCommandLineParser &parser, const QString &title)
{
    // Unlike the sending commands, which only locate the runtime directory, listen prepares it and
    // exits with 4 if that fails.
    const Result<RuntimeDir> dir = RuntimeDir::prepare(stationDir(parser));
    if (!dir) {
        err() << "uswsctl: " << dir.error() << '\n';
        return ExitNoEndpoint;
    }
    // Without --socket it listens on the peer socket the runtime directory gives for this title.
    const QString socket =
        parser.isSet(QStringLiteral("socket")) ? parser.value(QStringLiteral("socket")) : dir.value().peerSocket(title);
    bool ok = false;
    const int count = parser.value(QStringLiteral("count")).toInt(&ok);
    // A missing or non-numeric --count gives 0, which means run until stopped.
    const int limit = ok ? count : 0;
    // toUInt yields 0 for text that is not a number, so a bad --reply answers 0.
    const quint32 replyCode = parser.value(QStringLiteral("reply")).toUInt();

    LocalEndpoint endpoint;
    endpoint.setLogTitle(QStringLiteral("uswsctl listen"));
    int received = 0;
    endpoint.setFallbackHandler([&](const IpcMessage &message) {
        QString text = message.text();
        // Backslashes are doubled first so the escapes added next stay readable: a real newline
        // prints as \n, while a backslash followed by n in the text prints as \\n, keeping one
        // message per line.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        out() << message.number << '\t' << text << '\n';
        out().flush();
        ++received;
        return IpcReply(replyCode);
    });
    // Quitting is checked after each reply is sent, so the last sender still gets its answer; with
    // a limit of 0 the endpoint never quits by itself.
    QObject::connect(&endpoint, &LocalEndpoint::messageAnswered, qApp, [&] {
        if (limit > 0 && received >= limit)
            QCoreApplication::quit();
    });
    const Status st = endpoint.listen(socket);
    if (!st) {
        err() << "uswsctl: " << st.error() << '\n';
        return ExitNoEndpoint;
    }
    // Printed and flushed once the socket is open, so a script can wait for this line before
    // sending.
    out() << "listening " << endpoint.socketPath() << '\n';
    out().flush();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uswsctl"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends messages to the running workstation, or stands in for a peer program.\n"
                       "\n"
                       "  post <number> [--jhid ID] [--payload TEXT]   any message (1125, 1126, ...)\n"
                       "  copydata <text>                              a copied-data text (message 74)\n"
                       "  hotkey <0-3>                                 a hot-key press (message 786)\n"
                       "  jhid <id>                                    write jhid into the hand-off file\n"
                       "  listen <title> [--count N] [--reply CODE]    a fake peer window named <title>\n"
                       "\n"
                       "Prints the reply; the exit code is the reply code (0 handled, 1 unknown,\n"
                       "2 refused, 3 malformed), 4 when the endpoint cannot be reached."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("station"), QStringLiteral("Station directory (else $USWS_STATION)."), QStringLiteral("dir")},
        {QStringLiteral("handoff"), QStringLiteral("Hand-off file to read."), QStringLiteral("file")},
        {QStringLiteral("socket"), QStringLiteral("Socket to use instead of the hand-off file's."),
         QStringLiteral("path")},
        {QStringLiteral("timeout"), QStringLiteral("Reply time-out in milliseconds (5000)."), QStringLiteral("ms"),
         QStringLiteral("5000")},
        {QStringLiteral("jhid"), QStringLiteral("Registration id sent with 1126."), QStringLiteral("id")},
        {QStringLiteral("payload"), QStringLiteral("Payload text of a posted message."), QStringLiteral("text")},
        {QStringLiteral("count"), QStringLiteral("listen: end after this many messages."), QStringLiteral("n")},
        {QStringLiteral("reply"), QStringLiteral("listen: reply code to answer (0)."), QStringLiteral("code"),
         QStringLiteral("0")},
    });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("post, copydata, hotkey, jhid or listen"));
    parser.process(app);

    // Exactly two positional arguments are required, the command and its one argument; anything
    // else prints the help to stderr.
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (args.size() != 2) {
        err() << parser.helpText();
        return ExitUsage;
    }
    const QString arg = args.at(1);

    if (command == QLatin1String("post")) {
        bool ok = false;
        const quint32 number = arg.toUInt(&ok);
        if (!ok) {
            err() << "uswsctl: not a message number: " << arg << '\n';
            return ExitUsage;
        }
        // --jhid replaces any --payload: the payload becomes "jhid=" followed by the id.
        QByteArray payload = parser.value(QStringLiteral("payload")).toUtf8();
        if (parser.isSet(QStringLiteral("jhid")))
            payload = "jhid=" + parser.value(QStringLiteral("jhid")).toUtf8();
        return send(parser, number, payload);
    }
    if (command == QLatin1String("copydata"))
        return send(parser, ipc::CopyDataMessage, arg.toUtf8());
    // The argument goes as UTF-8 text without a range check here; the reply code tells whether the
    // workstation took it.
    if (command == QLatin1String("hotkey"))
        return send(parser, ipc::HotkeyMessage, arg.toUtf8());
    // Touches no socket: it writes the id into the hand-off file of a running workstation.
    if (command == QLatin1String("jhid")) {
        HandoffFile handoff = handoffFile(parser);
        if (!handoff.exists()) {
            err() << "uswsctl: the workstation is not running (no hand-off file " << handoff.path() << ")\n";
            return ExitNoEndpoint;
        }
        const Status st = handoff.writeJhid(arg);
        if (!st) {
            err() << "uswsctl: " << st.error() << '\n';
            return ExitNoEndpoint;
        }
        return 0;
    }
    if (command == QLatin1String("listen"))
        return listen(parser, arg);

    // Reached only when none of the five commands matched.
    err() << "uswsctl: unknown command " << command << '\n' << parser.helpText();
    return ExitUsage;
}

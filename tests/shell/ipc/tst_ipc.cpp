/*
 * Tests the local IPC layer end to end. An IpcHost or a bare LocalEndpoint listens on a Unix
 * socket inside a fresh per-test temporary directory. The sender is either the real uswsctl
 * binary, run as a child process, or raw bytes written through a QLocalSocket. Handlers append
 * what reached them to a string list, and each test compares that list, the reply code and the
 * sender's exit code and output with expected values. Further tests cover peer-credential checks,
 * the hand-off file and its permissions, runtime directory preparation, single-instance refusal,
 * stale socket replacement and sending text to a peer that listens by title.
 */
#include "shell/ipc/HandoffFile.h"
#include "shell/ipc/IpcHost.h"
#include "shell/ipc/IpcProtocol.h"
#include "shell/ipc/LocalEndpoint.h"
#include "shell/ipc/PeerCredentials.h"
#include "shell/ipc/RuntimeDir.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace usws;

namespace {

// Outcome of one uswsctl run; the defaults are what runCtl returns when the child never finishes
// in time.
struct CtlRun
{
    // -1 never equals the reply codes 0 to 4 the tests expect, so a timed-out run fails any exit
    // code comparison.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real uswsctl while this process's event loop keeps serving the
// endpoint (a blocking wait would leave the endpoint unable to answer).
CtlRun runCtl(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(USWSCTL_PATH));
    process.setArguments(arguments);
    // The spy's wait() spins this process's event loop, so the endpoint keeps reading and
    // answering while uswsctl waits for its reply.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    // On the 20 second timeout the child is killed and reaped so it cannot outlive the test.
    if (!finished.wait(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Output is read only after the process has finished, so stdout and stderr are complete.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Returns the permission bits of the path itself, or -1 when it does not exist; lstat does not
// follow a symbolic link.
int fileMode(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masking with 07777 drops the file-type bits, so a private directory compares equal to 0700
    // rather than including its directory type bits.
    return int(st.st_mode & 07777);
}

// Sends raw bytes over a real connection and returns the reply code, or -1
// when the endpoint closes without one.
qint64 rawExchange(const QString &socketPath, const QByteArray &bytes, bool *closedAfter = nullptr)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // -2 separates "could not connect" from -1, "connected but no reply".
    if (!socket.waitForConnected(2000))
        return -2;
    socket.write(bytes);
    socket.flush();
    QByteArray reply;
    (void)QTest::qWaitFor(
        [&] {
            // Accumulates until a whole 4-byte reply code has arrived or the endpoint has hung up;
            // the wait's own result is ignored because both outcomes are judged below.
            reply += socket.readAll();
            return reply.size() >= 4 || socket.state() == QLocalSocket::UnconnectedState;
        },
        10000);
    // Picks up bytes that arrived between the last check and the wait's return.
    reply += socket.readAll();
    // Waits up to 5 s more for the endpoint to drop the connection, so tests can check that a bad
    // frame also ends the connection.
    if (closedAfter) {
        (void)QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000);
        *closedAfter = socket.state() == QLocalSocket::UnconnectedState;
    }
    if (reply.size() < 4)
        return -1;
    // The reply code is the first four bytes, big-endian: bytes 00 00 00 03 give 3. Any bytes
    // after them are ignored.
    return qFromBigEndian<quint32>(reply.constData());
}

} // namespace

class TestIpc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void messagesReachTheirHandlers_data();
    void messagesReachTheirHandlers();
    void brokenFramesAreAnsweredMalformed_data();
    void brokenFramesAreAnsweredMalformed();
    void payloadLimit();
    void framesOnOneConnectionAreAnsweredInOrder();
    void heldConnectionsCannotStopTheEndpoint();

    void peerCheck_data();
    void peerCheck();
    void kernelReportsOurOwnCredentials();
    void connectionOfAnotherUserIsRefused();

    void handoffFile_data();
    void handoffFile();
    void handoffKeepsJhidAcrossRepublish();
    void runtimeDirIsMadePrivate();

    void secondInstanceIsRefused();
    void leftoverSocketIsReplacedButLiveOneIsNot();

    void peerReceivesText();
    void missingPeerIsAFailure();

private:
    // Replaced in init(), which destroys the previous directory together with the previous test's
    // sockets and files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIpc::initTestCase()
{
    // Stops the run early when the uswsctl path fixed at build time does not exist, since most
    // tests spawn it.
    QVERIFY2(QFileInfo::exists(QStringLiteral(USWSCTL_PATH)), USWSCTL_PATH);
    // Cleared so values from the surrounding environment cannot reach the host or the uswsctl
    // children, which inherit this environment.
    qunsetenv("USWS_ALLOW_HOTKEY_IPC");
    qunsetenv("USWS_STATION");
}

void TestIpc::init()
{
    // Each test gets its own runtime directory; uswsctl inherits it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // "xdg" stands in for the session runtime directory and "station" for the station directory
    // given to IpcHost.
    QDir(m_dir->path()).mkpath(QStringLiteral("xdg"));
    QDir(m_dir->path()).mkpath(QStringLiteral("station"));
    // handoffFile's second row unsets this again; the next init() sets it back.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("xdg"))));
}

void TestIpc::messagesReachTheirHandlers_data()
{
    // Columns: the uswsctl arguments, a jhid written into the hand-off file first when non-empty,
    // whether hot key injection is allowed, the expected reply code (also uswsctl's exit code),
    // and the handler calls expected in order.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("jhidInFile");
    QTest::addColumn<bool>("allowHotkeys");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("calls");

    const QStringList none;
    // Reply 0 means a handler ran; every row expecting another code also expects no handler call.
    QTest::newRow("1125 HIS answer") << QStringList{"post", "1125"} << QString() << false << 0 << QStringList{"his"};
    QTest::newRow("1126 with jhid in the payload")
        << QStringList{"post", "1126", "--jhid", "17"} << QString() << false << 0 << QStringList{"calling:17"};
    QTest::newRow("1126 bare reads jhid from the hand-off file")
        << QStringList{"post", "1126"} << QStringLiteral("42") << false << 0 << QStringList{"calling:42"};
    // With no jhid in the payload and none in the hand-off file, the calling action receives an
    // empty string.
    QTest::newRow("1126 bare without jhid lists all")
        << QStringList{"post", "1126"} << QString() << false << 0 << QStringList{"calling:"};
    // A payload on 1126 that is not a --jhid is answered 3 before any handler runs.
    QTest::newRow("1126 with another payload")
        << QStringList{"post", "1126", "--payload", "17"} << QString() << false << 3 << none;
    // Prefix routes match the start of the text, and the handler receives the whole text, key
    // included.
    QTest::newRow("74 tietu followed by more text")
        << QStringList{"copydata", "tietu and more"} << QString() << false << 0 << QStringList{"paste:tietu and more"};
    QTest::newRow("74 tistr") << QStringList{"copydata", "tistr"} << QString() << false << 0
                              << QStringList{"paste:tistr"};
    QTest::newRow("74 LouFi passes the whole text") << QStringList{"copydata", "LouFi#xm_张三#xb_男"} << QString()
                                                    << false << 0 << QStringList{"fee:LouFi#xm_张三#xb_男"};
    QTest::newRow("74 YYZ#TRUE") << QStringList{"copydata", "YYZ#TRUE"} << QString() << false << 0
                                 << QStringList{"print:true"};
    QTest::newRow("74 YYZ#FALSE") << QStringList{"copydata", "YYZ#FALSE"} << QString() << false << 0
                                  << QStringList{"print:false"};
    // Exact routes need the whole text to match, so one trailing blank leaves the text unrouted
    // and answered 1.
    QTest::newRow("74 YYZ#TRUE with a trailing blank does nothing")
        << QStringList{"copydata", "YYZ#TRUE "} << QString() << false << 1 << none;
    QTest::newRow("74 text without a route")
        << QStringList{"copydata", "hello world"} << QString() << false << 1 << none;
    // Text shorter than every registered key matches no prefix.
    QTest::newRow("74 text shorter than a key") << QStringList{"copydata", "tiet"} << QString() << false << 1 << none;
    QTest::newRow("786 hot key when allowed")
        << QStringList{"hotkey", "0"} << QString() << true << 0 << QStringList{"hotkey:0"};
    QTest::newRow("786 hot key 3 when allowed")
        << QStringList{"hotkey", "3"} << QString() << true << 0 << QStringList{"hotkey:3"};
    // With injection not allowed, the hot key is answered 2 and the hot key action never runs.
    QTest::newRow("786 hot key when not allowed") << QStringList{"hotkey", "0"} << QString() << false << 2 << none;
    // These rows use hot keys 0 and 3; 4 is answered 3 even with injection allowed.
    QTest::newRow("786 hot key out of range") << QStringList{"hotkey", "4"} << QString() << true << 3 << none;
    QTest::newRow("unknown number") << QStringList{"post", "999"} << QString() << false << 1 << none;
}

// Registers a recording handler on every route, so `seen` shows which handler ran and with what
// argument.
void TestIpc::messagesReachTheirHandlers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, jhidInFile);
    QFETCH(bool, allowHotkeys);
    QFETCH(int, reply);
    QFETCH(QStringList, calls);

    IpcHost host(m_dir->filePath(QStringLiteral("station")));
    QStringList seen;
    host.setHisPatientAction([&] {
        seen << QStringLiteral("his");
        return IpcReply::Handled;
    });
    host.setCallingAction([&](const QString &jhid) {
        seen << QStringLiteral("calling:") + jhid;
        return IpcReply::Handled;
    });
    // One lambda serves two prefix keys, so both record "paste:".
    const auto paste = [&](const QString &text) {
        seen << QStringLiteral("paste:") + text;
        return IpcReply::Handled;
    };
    host.copyData().addPrefix(QString::fromUtf16(ipc::CopyDataPaste), paste);
    host.copyData().addPrefix(QString::fromUtf16(ipc::CopyDataPasteAlt), paste);
    host.copyData().addPrefix(QString::fromUtf16(ipc::CopyDataFeeCheck), [&](const QString &text) {
        seen << QStringLiteral("fee:") + text;
        return IpcReply::Handled;
    });
    host.copyData().addExact(QString::fromUtf16(ipc::CopyDataFeeAllowed), [&](const QString &) {
        seen << QStringLiteral("print:true");
        return IpcReply::Handled;
    });
    host.copyData().addExact(QString::fromUtf16(ipc::CopyDataFeeRefused), [&](const QString &) {
        seen << QStringLiteral("print:false");
        return IpcReply::Handled;
    });
    host.setHotkeyAction([&](int id) {
        seen << QStringLiteral("hotkey:%1").arg(id);
        return IpcReply::Handled;
    });
    host.setHotkeyInjectionAllowed(allowHotkeys);
    // Both uswsctl runs fall inside this spy's lifetime, yet one emission is expected, so only the
    // message under test emits it.
    QSignalSpy answered(&host.endpoint(), &LocalEndpoint::messageAnswered);
    // Started before any uswsctl run, so the socket and the hand-off file exist when uswsctl looks
    // for them.
    const Status started = host.start();
    QVERIFY2(started.ok(), qPrintable(started.error()));

    // The jhid goes into the hand-off file before the bare 1126 row reads it from there.
    if (!jhidInFile.isEmpty()) {
        const CtlRun write = runCtl({QStringLiteral("jhid"), jhidInFile});
        QCOMPARE(write.exitCode, 0);
    }
    const CtlRun run = runCtl(arguments);
    QCOMPARE(run.exitCode, reply);
    // uswsctl prints the reply it received as "reply <code> <name>".
    QCOMPARE(run.out.trimmed(), QStringLiteral("reply %1 %2").arg(reply).arg(ipcReplyName(quint32(reply))));
    QCOMPARE(seen, calls);
    QCOMPARE(answered.count(), 1);
    // Argument 2 of messageAnswered carries the sender's pid.
    QVERIFY(answered.at(0).at(2).toLongLong() > 0); // the sender's pid is known
}

void TestIpc::brokenFramesAreAnsweredMalformed_data()
{
    // Each row is a byte sequence that the endpoint must answer with Malformed and then close on.
    QTest::addColumn<QByteArray>("bytes");

    QByteArray badMagic = encodeIpcFrame(1125, {});
    // Overwrites the first four bytes of a valid frame.
    badMagic.replace(0, 4, "XXXX");
    QTest::newRow("wrong magic") << badMagic;

    QByteArray tooLong = encodeIpcFrame(74, {});
    // Writes MaxPayload + 1 into the big-endian length field at offset 8; no payload follows, so
    // the frame must be refused from the length alone.
    qToBigEndian<quint32>(ipc::MaxPayload + 1, tooLong.data() + 8);
    QTest::newRow("length over the limit") << tooLong;

    // Length 7 is given explicitly: five ASCII letters plus two bytes that never occur in valid
    // UTF-8.
    QTest::newRow("payload not UTF-8") << encodeIpcFrame(74, QByteArray("tietu\xff\xfe", 7));
    // Cut to 14 bytes, so the rest of the frame never arrives and only the frame timeout can end
    // the wait.
    QTest::newRow("frame cut short") << encodeIpcFrame(74, "tietu").left(14);
    // Six bytes, fewer than a header; this row also depends on the frame timeout.
    QTest::newRow("half a header") << QByteArray("USWS\0\0", 6);
}

void TestIpc::brokenFramesAreAnsweredMalformed()
{
    QFETCH(QByteArray, bytes);

    LocalEndpoint endpoint;
    // A 300 ms frame timeout answers the truncated rows well before rawExchange's 10 s limit.
    endpoint.setFrameTimeout(300);
    int calls = 0;
    // Counts any frame that gets through to a handler; the count must stay 0.
    endpoint.setFallbackHandler([&](const IpcMessage &) {
        ++calls;
        return IpcReply::Handled;
    });
    const QString path = m_dir->filePath(QStringLiteral("e.sock"));
    QVERIFY(endpoint.listen(path).ok());

    bool closed = false;
    QCOMPARE(rawExchange(path, bytes, &closed), qint64(IpcReply::Malformed));
    QVERIFY(closed);
    QCOMPARE(calls, 0);
}

void TestIpc::heldConnectionsCannotStopTheEndpoint()
{
    LocalEndpoint endpoint;
    endpoint.setFallbackHandler([](const IpcMessage &) { return IpcReply::Handled; });
    const QString path = m_dir->filePath(QStringLiteral("e.sock"));
    QVERIFY(endpoint.listen(path).ok());
    // Far more idle connections than the endpoint keeps.
    std::vector<std::unique_ptr<QLocalSocket>> held;
    // Three times the connection cap, with events processed after each connect so the endpoint
    // gets a chance to accept them.
    for (int i = 0; i < 3 * LocalEndpoint::MaxConnections; ++i) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(path);
        QCoreApplication::processEvents();
    }
    // Leaves time for the endpoint to accept and then drop the excess connections.
    QTest::qWait(300);
    QVERIFY(endpoint.connectionCount() <= LocalEndpoint::MaxConnections);
    QVERIFY(endpoint.isListening());
    QVERIFY(QFileInfo::exists(path));
    // Destroying the sockets disconnects them, and the endpoint's count must fall to zero.
    held.clear();
    QVERIFY(QTest::qWaitFor([&] { return endpoint.connectionCount() == 0; }, 5000));
    // Still answering.
    QCOMPARE(rawExchange(path, encodeIpcFrame(1125, "x")), qint64(IpcReply::Handled));
}

void TestIpc::payloadLimit()
{
    IpcHost host(m_dir->filePath(QStringLiteral("station")));
    QByteArray received;
    // The key "aaaaa" matches the all-'a' texts below.
    host.copyData().addPrefix(QStringLiteral("aaaaa"), [&](const QString &text) {
        received = text.toUtf8();
        return IpcReply::Handled;
    });
    QVERIFY(host.start().ok());

    // MaxPayload ASCII characters encode to exactly MaxPayload UTF-8 bytes, the largest payload
    // allowed through.
    const QString atLimit(int(ipc::MaxPayload), QLatin1Char('a'));
    const CtlRun ok = runCtl({QStringLiteral("copydata"), atLimit});
    QCOMPARE(ok.exitCode, 0);
    QCOMPARE(received.size(), qsizetype(ipc::MaxPayload));

    // The sender refuses to send more; the endpoint refuses to read more
    // (see the "length over the limit" frame above).
    received.clear();
    // One byte over the limit.
    const CtlRun over = runCtl({QStringLiteral("copydata"), atLimit + QLatin1Char('a')});
    // Exit code 4 is uswsctl's own failure, also seen when no endpoint runs; nothing was sent, so
    // no handler ran.
    QCOMPARE(over.exitCode, 4);
    QVERIFY2(over.err.contains(QLatin1String("limit")), qPrintable(over.err));
    QVERIFY(received.isEmpty());
}

void TestIpc::framesOnOneConnectionAreAnsweredInOrder()
{
    LocalEndpoint endpoint;
    QStringList seen;
    // Only 1125 has a handler and there is no fallback, so the 4711 frame is answered 1.
    endpoint.setHandler(1125, [&](const IpcMessage &) {
        seen << QStringLiteral("1125");
        return IpcReply::Handled;
    });
    const QString path = m_dir->filePath(QStringLiteral("e.sock"));
    QVERIFY(endpoint.listen(path).ok());

    QLocalSocket socket;
    socket.connectToServer(path);
    QVERIFY(socket.waitForConnected(2000));
    // Three frames in one write: the endpoint must split them and answer each in the order it
    // arrived.
    socket.write(encodeIpcFrame(1125, {}) + encodeIpcFrame(4711, "x") + encodeIpcFrame(1125, {}));
    QByteArray replies;
    QVERIFY(QTest::qWaitFor(
        [&] {
            replies += socket.readAll();
            // Three replies of four bytes each.
            return replies.size() >= 12;
        },
        10000));
    QCOMPARE(replies, encodeIpcReply(0) + encodeIpcReply(1) + encodeIpcReply(0));
    QCOMPARE(seen, (QStringList{"1125", "1125"}));
}

void TestIpc::peerCheck_data()
{
    // Columns: whether credentials are known, the peer's uid, our own uid, and the expected
    // verdict.
    QTest::addColumn<bool>("known");
    QTest::addColumn<quint32>("peerUid");
    QTest::addColumn<quint32>("ownUid");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("same user") << true << 1000u << 1000u << true;
    QTest::newRow("another user") << true << 1001u << 1000u << false;
    // uid 0 gets no exception.
    QTest::newRow("root is another user too") << true << 0u << 1000u << false;
    // Unknown credentials are refused even though the uid would match.
    QTest::newRow("credentials unknown") << false << 1000u << 1000u << false;
}

void TestIpc::peerCheck()
{
    QFETCH(bool, known);
    QFETCH(quint32, peerUid);
    QFETCH(quint32, ownUid);
    QFETCH(bool, allowed);

    std::optional<PeerCredentials> peer;
    if (known)
        peer = PeerCredentials{4242, peerUid, 100};
    QCOMPARE(isPeerAllowed(peer, ownUid), allowed);
}

void TestIpc::kernelReportsOurOwnCredentials()
{
    int fds[2];
    // The peer of fds[0] is this same process, so the kernel must report our own uid and pid.
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const std::optional<PeerCredentials> peer = readPeerCredentials(fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    QVERIFY(peer.has_value());
    QCOMPARE(peer->uid, currentUid());
    QCOMPARE(peer->pid, qint64(::getpid()));

    // An invalid descriptor yields no credentials rather than failing the call.
    QVERIFY(!readPeerCredentials(-1).has_value());
}

void TestIpc::connectionOfAnotherUserIsRefused()
{
    IpcHost host(m_dir->filePath(QStringLiteral("station")));
    int hisCalls = 0;
    host.setHisPatientAction([&] {
        ++hisCalls;
        return IpcReply::Handled;
    });
    // The real kernel credentials of the connecting uswsctl, presented as
    // those of another user.
    const quint32 own = currentUid();
    // Keeps the credentials the kernel reported for uswsctl but raises the uid by one, so the real
    // isPeerAllowed sees another user; a peer without credentials stays refused.
    host.endpoint().setPeerCheck([own](std::optional<PeerCredentials> peer) {
        if (peer)
            peer->uid = own + 1;
        return isPeerAllowed(peer, own);
    });
    QSignalSpy refused(&host.endpoint(), &LocalEndpoint::connectionRefused);
    QVERIFY(host.start().ok());

    const CtlRun run = runCtl({QStringLiteral("post"), QStringLiteral("1125")});
    // The refusal still reaches uswsctl as reply 2 before the connection ends.
    QVERIFY2(run.exitCode == 2, qPrintable(run.err));
    QCOMPARE(run.out.trimmed(), QStringLiteral("reply 2 refused"));
    QCOMPARE(hisCalls, 0);
    QCOMPARE(refused.count(), 1);
    // The first argument of connectionRefused is the peer's pid.
    QVERIFY(refused.at(0).at(0).toLongLong() > 0);
}

void TestIpc::handoffFile_data()
{
    QTest::addColumn<bool>("sessionRuntimeDir");
    QTest::newRow("in the session's runtime directory") << true;
    QTest::newRow("in the station directory without one") << false;
}

void TestIpc::handoffFile()
{
    QFETCH(bool, sessionRuntimeDir);
    // Without XDG_RUNTIME_DIR the host uses "run" under the station directory.
    if (!sessionRuntimeDir)
        qunsetenv("XDG_RUNTIME_DIR");
    const QString station = m_dir->filePath(QStringLiteral("station"));
    const QString expectedDir = sessionRuntimeDir ? m_dir->filePath(QStringLiteral("xdg/usws"))
                                                  : m_dir->filePath(QStringLiteral("station/run"));

    IpcHost host(station);
    QVERIFY(host.start().ok());
    QCOMPARE(host.runtimeDir().path(), expectedDir);
    const QString file = expectedDir + QStringLiteral("/handoff.ini");
    // The directory is 0700 and the hand-off file 0600.
    QCOMPARE(fileMode(expectedDir), 0700);
    QCOMPARE(fileMode(file), 0600);

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString socket = expectedDir + QStringLiteral("/main.sock");
    // The exact file text: one section holding the socket path and the two message numbers, with
    // no jhid line because none was written.
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("[VuzorUrezAzu]\nRevFromHandle=%1\n"
                                                            "RevHisPortMsg=1125\nRevJiaoHaoMsg=1126\n")
                                                 .arg(socket));
    f.close();
    // Only the group and other bits are checked: they must all be clear.
    QCOMPARE(fileMode(socket) & 0077, 0);
    // Reading the file back through HandoffFile gives the same values.
    HandoffFile handoff(file);
    QCOMPARE(handoff.endpointSocket(), socket);
    QCOMPARE(handoff.hisMessage(), 1125u);
    QCOMPARE(handoff.callingMessage(), 1126u);

    if (!sessionRuntimeDir) {
        // uswsctl finds the endpoint through the station directory too.
        const CtlRun run = runCtl({QStringLiteral("--station"), station, QStringLiteral("post"), QStringLiteral("1")});
        QCOMPARE(run.exitCode, 1);
    }

    // stop() removes both the file and the socket, after which uswsctl reports "not running" and
    // exits 4.
    host.stop();
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(socket));
    const CtlRun after = runCtl({QStringLiteral("--station"), station, QStringLiteral("post"), QStringLiteral("1125")});
    QCOMPARE(after.exitCode, 4);
    QVERIFY2(after.err.contains(QLatin1String("not running")), qPrintable(after.err));
}

void TestIpc::handoffKeepsJhidAcrossRepublish()
{
    IpcHost host(m_dir->filePath(QStringLiteral("station")));
    QVERIFY(host.start().ok());
    // The jhid carries a newline followed by text shaped like a key line.
    QCOMPARE(runCtl({QStringLiteral("jhid"), QStringLiteral("9\nRevFromHandle=/tmp/evil")}).exitCode, 0);
    QVERIFY(host.republish().ok());
    const HandoffFile handoff = host.handoff();
    // After republish the jhid stays one value with the newline turned into a space, and the
    // socket path is not overridden.
    QCOMPARE(handoff.jhid(), QStringLiteral("9 RevFromHandle=/tmp/evil"));
    QCOMPARE(handoff.endpointSocket(), host.endpoint().socketPath());
    QCOMPARE(fileMode(handoff.path()), 0600);
}

void TestIpc::runtimeDirIsMadePrivate()
{
    const QString dir = m_dir->filePath(QStringLiteral("xdg/usws"));
    QVERIFY(QDir().mkpath(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    // With an empty argument the directory under XDG_RUNTIME_DIR is prepared: its mode is
    // tightened to 0700 and a "peers" subdirectory is made at 0700.
    QVERIFY(RuntimeDir::prepare({}).ok());
    QCOMPARE(fileMode(dir), 0700);
    QCOMPARE(fileMode(dir + QStringLiteral("/peers")), 0700);

    // A symbolic link in its place could point anywhere: refused.
    QVERIFY(QDir(dir).removeRecursively());
    // Replaces the directory with a symbolic link to another directory.
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("station")), dir));
    QVERIFY(!RuntimeDir::prepare({}).ok());
}

void TestIpc::secondInstanceIsRefused()
{
    const QString station = m_dir->filePath(QStringLiteral("station"));
    IpcHost first(station);
    QVERIFY(first.start().ok());

    {
        // Scoped so the refused host is destroyed before the first one is checked.
        IpcHost second(station);
        const Status st = second.start();
        QVERIFY(!st.ok());
        QVERIFY(second.otherInstanceRunning());
        QCOMPARE(st.error(), IpcHost::alreadyRunningMessage());
    }
    // The refused instance left the first one's endpoint alone.
    QCOMPARE(first.handoff().endpointSocket(), first.endpoint().socketPath());
    // The first endpoint still answers: 1 for the unrouted message 1.
    QCOMPARE(runCtl({QStringLiteral("post"), QStringLiteral("1")}).exitCode, 1);

    first.stop();
    // Once the first host has stopped, a new host on the same station starts.
    IpcHost third(station);
    QVERIFY(third.start().ok());
}

void TestIpc::leftoverSocketIsReplacedButLiveOneIsNot()
{
    const QString path = m_dir->filePath(QStringLiteral("e.sock"));
    // A socket file whose process is gone: bound, never served.
    {
        // Binding creates the socket file; closing without listening leaves a file that nobody
        // accepts on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        qstrncpy(addr.sun_path, native.constData(), sizeof(addr.sun_path));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(path));
    LocalEndpoint first;
    // The leftover file is replaced.
    QVERIFY(first.listen(path).ok());

    LocalEndpoint second;
    // A path that is being served is not taken over, and the first endpoint keeps listening.
    QVERIFY(!second.listen(path).ok());
    QVERIFY(first.isListening());
}

void TestIpc::peerReceivesText()
{
    const QString title = QStringLiteral("防漏费系统接口");
    QProcess peer;
    peer.setProgram(QStringLiteral(USWSCTL_PATH));
    // uswsctl listens under a window title and exits after one message.
    peer.setArguments({QStringLiteral("listen"), title, QStringLiteral("--count"), QStringLiteral("1")});
    peer.start();
    // Waiting for its "listening" line ensures the peer is registered before the host sends.
    QVERIFY(peer.waitForReadyRead(10000));
    QVERIFY(peer.readLine().startsWith("listening "));

    IpcHost host(m_dir->filePath(QStringLiteral("station")));
    // Arguments are the peer's title, the text and a timeout in ms; the result holds the peer's
    // reply code.
    const Result<quint32> reply = host.sendToPeer(title, QStringLiteral("TITLE#超声工作站"), 5000);
    QVERIFY2(reply.ok(), qPrintable(reply.error()));
    QCOMPARE(reply.value(), 0u);
    QVERIFY(peer.waitForFinished(10000));
    // The peer prints the message number 74, a tab and the text.
    QCOMPARE(QString::fromUtf8(peer.readAllStandardOutput()), QStringLiteral("74\tTITLE#超声工作站\n"));
    QCOMPARE(peer.exitCode(), 0);
}

void TestIpc::missingPeerIsAFailure()
{
    IpcHost host(m_dir->filePath(QStringLiteral("station")));
    // With no listener under this title the result is a failure, not a reply code.
    const Result<quint32> reply = host.sendToPeer(QStringLiteral("高拍仪"), QStringLiteral("MAX"), 1000);
    QVERIFY(!reply.ok());
}

QTEST_GUILESS_MAIN(TestIpc)
#include "tst_ipc.moc"

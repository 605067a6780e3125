/*
 * Tests the announcement layer: encoding text for devices, building call, voice and door-screen
 * texts, the calling-server link over UDP and TCP, the door-screen link, and the DeviceAnnouncer
 * that drives both. Socket tests run against the peer script and compare the exact bytes it
 * received. Log checks read the day's log, which initTestCase directs into a temporary directory
 * owned by the test object. Several log checks rely on the whole test run sharing that one log
 * file.
 */
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "peers/AnnouncePeer.h"
#include "queue/announce/AnnouncementTexts.h"
#include "queue/announce/CallingLinks.h"
#include "queue/announce/DeviceAnnouncer.h"
#include "queue/announce/PeerTextCodec.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using testing::AnnouncePeer;

namespace {

QString todaysLog()
{
    // The whole of today's file is read; an unreadable file gives an empty string, so later
    // contains() checks fail.
    QFile f(AppLog::instance().filePathFor(QDate::currentDate()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray gbk(const QString &text)
{
    // Expected wire bytes come from the same encodeForPeer call the links use.
    return encodeForPeer(text, "GBK");
}

CallingServerLink::Settings serverSettings(const AnnouncePeer &peer, bool useUdp)
{
    // Enabled, on loopback at the peer's server port; useUdp chooses the transport.
    CallingServerLink::Settings s;
    s.enabled = true;
    s.host = QStringLiteral("127.0.0.1");
    s.port = peer.serverPort;
    s.useUdp = useUdp;
    return s;
}

} // namespace

class TstQueueAnnounce : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { AppLog::instance().setFolder(m_dir.filePath(QStringLiteral("cslog"))); }

    void gbkBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("lossy");
        QTest::newRow("name") << QStringLiteral("张三") << QByteArray::fromHex("d5c5c8fd") << false;
        QTest::newRow("room") << QStringLiteral("超声二室") << QByteArray::fromHex("b3acc9f9b6fecad2") << false;
        QTest::newRow("tip") << QStringLiteral("祝您健康!") << QByteArray::fromHex("d7a3c4fabda1bfb521") << false;
        // The row name says a character that GBK lacks becomes '?'; lossy must be reported.
        QTest::newRow("outside GBK becomes ?") << QStringLiteral("刘䶮") << QByteArray::fromHex("c1f53f") << true;
        // A surrogate pair counts as one character, so it becomes a single '?', not two.
        QTest::newRow("emoji (surrogate pair) is one ?") << QStringLiteral("A😀B") << QByteArray("A?B") << true;
        QTest::newRow("ASCII unchanged") << QStringLiteral("ZDHJ^ZDID:12") << QByteArray("ZDHJ^ZDID:12") << false;
    }
    void gbkBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, lossy);
        // The flag starts opposite to the expected value, so the comparison proves encodeForPeer
        // actually wrote it.
        bool wasLossy = !lossy;
        QCOMPARE(encodeForPeer(text, "GBK", &wasLossy), bytes);
        QCOMPARE(wasLossy, lossy);
    }
    void gb18030CanBeChosen()
    {
        // The first two bytes match the GBK row; the character GBK could not hold is encoded here
        // instead of becoming '?'.
        QCOMPARE(encodeForPeer(QStringLiteral("刘䶮"), "GB18030"), QByteArray::fromHex("c1f5fe9f"));
    }

    void callMessages_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        // Surrounding spaces are trimmed, and trimming alone does not set changed.
        QTest::newRow("plain, trimmed") << " A005 "
                                        << " 张三 "
                                        << "超声二室"
                                        << "ZDHJ^ZDID:12^PDHM:A005^NAME:张三^ZSNM:超声二室" << false;
        // '^' and ':' inside a field become spaces, since they are the frame's separators. The
        // letters "ZSNM" in the name then remain plain text.
        QTest::newRow("separators in a name") << "A005"
                                              << "张^三:ZSNM"
                                              << "超声二室"
                                              << "ZDHJ^ZDID:12^PDHM:A005^NAME:张 三 ZSNM^ZSNM:超声二室" << true;
        // Control characters such as \r and \n are also replaced by spaces.
        QTest::newRow("control characters") << "A0\r05"
                                            << "张三"
                                            << "超声\n二室"
                                            << "ZDHJ^ZDID:12^PDHM:A0 05^NAME:张三^ZSNM:超声 二室" << true;
    }
    void callMessages()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, room);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        bool wasChanged = false;
        // The frame is ZDHJ^ZDID:<id>^PDHM:<number>^NAME:<name>^ZSNM:<room>.
        QCOMPARE(callMessage(12, number, name, room, &wasChanged), message);
        QCOMPARE(wasChanged, changed);
        // voiceMessage puts "HINT" directly before the text and does not trim it; the space after
        // HINT here comes from the input.
        QCOMPARE(voiceMessage(QStringLiteral(" 请张三到二室 ")), QStringLiteral("HINT 请张三到二室 "));
    }

    void doorScreenTexts_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("entryTemplate");
        QTest::addColumn<QString>("text");
        // Each waiting entry is expanded from the entry template with {name} and {num}; the
        // default tip "#TIP::祝您健康!#" is appended last.
        QTest::newRow("three waiting, default templates")
            << 3 << "#WAITOR::NAME={name}&WINID={num}"
            << "#WAITOR::NAME=病人1&WINID=A001#WAITOR::NAME=病人2&WINID=A002#WAITOR::NAME=病人3&WINID=A003"
               "#TIP::祝您健康!#";
        // At most five entries are shown: of seven waiting, only A001 to A005 appear.
        QTest::newRow("seven waiting: five shown") << 7 << "[{num}]"
                                                   << "[A001][A002][A003][A004][A005]#TIP::祝您健康!#";
        QTest::newRow("nobody waiting: the tip alone") << 0 << "#WAITOR::NAME={name}&WINID={num}"
                                                       << "#TIP::祝您健康!#";
        // A template without placeholders is repeated unchanged once per entry.
        QTest::newRow("template without fields") << 2 << "X"
                                                 << "XX#TIP::祝您健康!#";
    }
    void doorScreenTexts()
    {
        QFETCH(int, waiting);
        QFETCH(QString, entryTemplate);
        QFETCH(QString, text);
        QList<WaitingEntry> list;
        for (int i = 1; i <= waiting; ++i)
            list << WaitingEntry{i, QStringLiteral("A00%1").arg(i), QStringLiteral("病人%1").arg(i)};
        DoorScreenTemplates t;
        t.entry = entryTemplate;
        QCOMPARE(doorScreenText(list, t), text);
    }
    void doorScreenListsEachPatientOnceAndNeutralisesMarkup()
    {
        // Entries with the same id are listed once. '#', '&' and '=' in a name become spaces so
        // the screen markup cannot be broken, and changed reports that.
        const QList<WaitingEntry> list{{7, QStringLiteral("A007"), QStringLiteral("张#三&X=1")},
                                       {7, QStringLiteral("A007"), QStringLiteral("张#三&X=1")},
                                       {8, QStringLiteral("A008"), QStringLiteral("李四")}};
        bool changed = false;
        QCOMPARE(doorScreenText(list, {}, &changed),
                 QStringLiteral("#WAITOR::NAME=张 三 X 1&WINID=A007#WAITOR::NAME=李四&WINID=A008#TIP::祝您健康!#"));
        QVERIFY(changed);
    }

    void udpCallReachesTheServerPortPlusOne()
    {
        AnnouncePeer peer;
        QVERIFY(peer.ok());
        CallingServerLink link;
        link.start(serverSettings(peer, true));
        const QString call =
            callMessage(12, QStringLiteral("A005"), QStringLiteral("张三"), QStringLiteral("超声二室"));
        // UDP needs no connection, so send reports Sent at once.
        QCOMPARE(link.send(call), SendOutcome::Sent);
        QCOMPARE(link.send(voiceMessage(QStringLiteral("请张三到超声二室"))), SendOutcome::Sent);
        // Both datagrams must reach the peer's UDP side, and nothing may arrive over TCP.
        QTRY_COMPARE(peer.messages(QStringLiteral("server-udp")).size(), 2);
        QCOMPARE(peer.messages(QStringLiteral("server-udp")).at(0), gbk(call));
        // The same datagram spelled out: ASCII frame text with the encoded name and room bytes in
        // between.
        QCOMPARE(peer.messages(QStringLiteral("server-udp")).at(0),
                 QByteArray("ZDHJ^ZDID:12^PDHM:A005^NAME:") + QByteArray::fromHex("d5c5c8fd") +
                     "^ZSNM:" + QByteArray::fromHex("b3acc9f9b6fecad2"));
        QCOMPARE(peer.messages(QStringLiteral("server-udp")).at(1),
                 QByteArray("HINT") + gbk(QStringLiteral("请张三到超声二室")));
        QVERIFY(peer.messages(QStringLiteral("server-tcp")).isEmpty());
        QVERIFY(peer.errors().isEmpty());
        // Whitespace-only text is refused as Empty; emptyText() is the text reported for that.
        QCOMPARE(link.send(QStringLiteral("  ")), SendOutcome::Empty);
        QCOMPARE(CallingServerLink::emptyText(), QStringLiteral("发送内容为空，抛弃！"));
    }

    void tcpCallWhileDownIsLostAndTheNextOneArrives()
    {
        AnnouncePeer peer;
        QVERIFY(peer.ok());
        CallingServerLink link;
        QSignalSpy state(&link, &CallingServerLink::stateText);
        link.start(serverSettings(peer, false));
        const QString first = callMessage(1, QStringLiteral("A001"), QStringLiteral("王五"), QStringLiteral("一诊室"));
        // This send comes straight after start(), before the TCP connection is up. It is dropped
        // with LinkDown and not queued, so the peer only ever gets the second call.
        QCOMPARE(link.send(first), SendOutcome::LinkDown);
        QTRY_VERIFY(link.isConnected());
        QVERIFY(state.contains(QVariantList{QStringLiteral("已联接到叫号屏")}));
        const QString second = callMessage(2, QStringLiteral("A002"), QStringLiteral("赵六"), QStringLiteral("一诊室"));
        QCOMPARE(link.send(second), SendOutcome::Sent);
        QTRY_COMPARE(peer.messages(QStringLiteral("server-tcp")).size(), 1);
        QCOMPARE(peer.messages(QStringLiteral("server-tcp")).at(0), gbk(second));
        // The pause checks that the dropped first call does not arrive late.
        QTest::qWait(100);
        QCOMPARE(peer.messages(QStringLiteral("server-tcp")).size(), 1);
        QVERIFY(peer.messages(QStringLiteral("server-udp")).isEmpty());
        QVERIFY(todaysLog().contains(QStringLiteral("onConnect:已经连接到叫号屏")));
        // The dropped call's full text is logged with the warning.
        QVERIFY(todaysLog().contains(QStringLiteral("叫号屏未连接, 消息未发送: ") + first));
    }

    void refusedAndDroppedConnectionsAreReported()
    {
        AnnouncePeer refusing({QStringLiteral("--server-mode"), QStringLiteral("refuse")});
        QVERIFY(refusing.ok());
        CallingServerLink link;
        QSignalSpy failed(&link, &CallingServerLink::connectFailed);
        link.start(serverSettings(refusing, false));
        // connectNow() starts an attempt at once instead of waiting.
        link.connectNow();
        QTRY_COMPARE(failed.size(), 1);
        // The failure signal carries the user-facing text as its first argument.
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("连接到叫号系统失败!"));
        QVERIFY(todaysLog().contains(QStringLiteral("onError:连接到叫号系统失败!")));
        QTest::qWait(200);
        QCOMPARE(failed.size(), 1); // one report per attempt, no retry storm

        // In close mode the peer accepts and then closes, so the link must report being
        // disconnected.
        AnnouncePeer closing({QStringLiteral("--server-mode"), QStringLiteral("close")});
        QVERIFY(closing.ok());
        CallingServerLink link2;
        QSignalSpy state(&link2, &CallingServerLink::stateText);
        link2.start(serverSettings(closing, false));
        link2.connectNow();
        QTRY_VERIFY(state.contains(QVariantList{QStringLiteral("已断开叫号屏")}));
        QVERIFY(todaysLog().contains(QStringLiteral("Disconnect:已经断开叫号屏")));
    }

    // A device that never accepts: the attempt gives up after its time-out
    // and the event loop keeps running meanwhile.
    void aStalledConnectNeverBlocks()
    {
        AnnouncePeer slow({QStringLiteral("--server-mode"), QStringLiteral("slow"), QStringLiteral("--slow-seconds"),
                           QStringLiteral("60")});
        QVERIFY(slow.ok());
        // Fill the listener's backlog so that further handshakes stall.
        QList<QTcpSocket *> fillers;
        for (int i = 0; i < 3; ++i) {
            auto *s = new QTcpSocket(this);
            s->connectToHost(QStringLiteral("127.0.0.1"), quint16(slow.serverPort));
            fillers << s;
        }
        // Gives the filler connections time to occupy the listener before the link tries.
        QTest::qWait(300);
        CallingServerLink link;
        QSignalSpy failed(&link, &CallingServerLink::connectFailed);
        link.start(serverSettings(slow, false));
        link.connectNow();
        int ticks = 0;
        // A 50 ms timer counts how often the event loop ran while the connect was pending.
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(50);
        QElapsedTimer t;
        t.start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 15000);
        // Failing no sooner than the connect time-out, less 500 ms of slack, shows the attempt
        // ended by time-out and not by refusal.
        QVERIFY(t.elapsed() >= DeviceLink::kConnectTimeoutMs - 500);
        // More than 50 ticks of 50 ms means the loop kept running for over 2.5 s.
        QVERIFY(ticks > 50); // the loop ran throughout
        // The fillers are freed here so their connections do not live on until the test object is
        // destroyed.
        qDeleteAll(fillers);
    }

    void doorScreenSendsOnlyWhenEnabledAndNotEmpty()
    {
        AnnouncePeer peer;
        QVERIFY(peer.ok());
        DoorScreenLink screen;
        DoorScreenLink::Settings s;
        s.enabled = true;
        s.port = peer.screenPort;
        screen.start(s);
        QTRY_VERIFY(screen.isConnected());
        // One waiting entry with default templates.
        const QString text = doorScreenText({{12, QStringLiteral("A005"), QStringLiteral("张三")}}, {});
        QCOMPARE(screen.send(text), SendOutcome::Sent);
        QTRY_COMPARE(peer.messages(QStringLiteral("screen")).size(), 1);
        QCOMPARE(peer.messages(QStringLiteral("screen")).at(0),
                 gbk(QStringLiteral("#WAITOR::NAME=张三&WINID=A005#TIP::祝您健康!#")));
        // A blank text is refused and logged, and nothing is sent.
        QCOMPARE(screen.send(QStringLiteral(" ")), SendOutcome::Empty);
        QVERIFY(todaysLog().contains(QStringLiteral("诊室小屏:发送内容为空，抛弃！")));
        QVERIFY(todaysLog().contains(QStringLiteral("发送消息到诊室门前小屏tcp:") + text));
        QVERIFY(todaysLog().contains(QStringLiteral("诊室门前小屏tcp:已连接")));
        // shutdown() writes its own deactivation line to the log.
        screen.shutdown();
        QVERIFY(todaysLog().contains(QStringLiteral("ClientSocket_room.Active:=False")));

        // A disabled link refuses to send; the peer still saw only one accepted screen connection,
        // so this link never connected.
        DoorScreenLink off;
        s.enabled = false;
        off.start(s);
        QCOMPARE(off.send(text), SendOutcome::Disabled);
        QVERIFY(todaysLog().contains(QStringLiteral("系统设置中已关闭小屏！放弃消息发送!")));
        QTest::qWait(100);
        QCOMPARE(peer.messages(QStringLiteral("screen")).size(), 1);
        QCOMPARE(peer.events(QStringLiteral("accepted"), QStringLiteral("screen")), 1);
    }

    void waitingListsFromTheQueue()
    {
        // Lines have the form number^name. The blank line is skipped (four inputs give three
        // entries), and the repeated line gets the same id, so the screen lists it once.
        const auto parsed = parseWaitingList({QStringLiteral("A001^张三"), QStringLiteral(""),
                                              QStringLiteral("A001^张三"), QStringLiteral("A002^李四")});
        QVERIFY(parsed);
        QCOMPARE(parsed->size(), 3);
        QCOMPARE(parsed->at(0).id, parsed->at(1).id);
        QCOMPARE(doorScreenText(*parsed, {}),
                 QStringLiteral("#WAITOR::NAME=张三&WINID=A001#WAITOR::NAME=李四&WINID=A002#TIP::祝您健康!#"));
        // A single line without '^' makes the whole parse fail.
        QVERIFY(!parseWaitingList({QStringLiteral("A001^张三"), QStringLiteral("A002 李四")}));
    }

    // The announcer the queue window uses, end to end over both links.
    void announcerSpeaksToBothDevices()
    {
        AnnouncePeer peer;
        QVERIFY(peer.ok());
        QTemporaryDir dir;
        QFile cfg(dir.filePath(QStringLiteral("config.xml")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // The screen hint "请稍候" replaces the default tip in the door-screen text, as the expected
        // bytes below show.
        cfg.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><叫号系统 Check_UseUdp=\"True\"/>"
                  "<RoomScreen S_RoomScreenHint=\"请稍候\"/></config>\n");
        cfg.close();
        ConfigStore params;
        QVERIFY(params.loadFromFile(cfg.fileName()).ok());
        DeviceAnnouncer announcer(params);
        CallingServerLink::Settings server = serverSettings(peer, true);
        DoorScreenLink::Settings screen;
        screen.enabled = true;
        screen.port = peer.screenPort;
        // Link settings are given to start() directly; params are used only for the announcer's
        // own settings.
        announcer.start(server, screen);
        QTRY_VERIFY(announcer.doorScreen().isConnected());

        CalledEntry e;
        e.zdlid = 12;
        e.queueNumber = QStringLiteral("A005");
        e.patientName = QStringLiteral("张三");
        e.roomName = QStringLiteral("超声二室");
        QVERIFY(announcer.announceCall(e).ok());
        // The list starts with the called entry's own screen line, followed by one more entry; {}
        // keeps the default entry template.
        QVERIFY(announcer.showWaitingList(e.roomName, {e.screenText(), QStringLiteral("A006^李四")}, {}).ok());
        // A blank voice text fails with the same text as CallingServerLink::emptyText().
        QCOMPARE(announcer.sendVoice(QStringLiteral(" ")).error(), QStringLiteral("发送内容为空，抛弃！"));
        // Exactly one datagram arrives, so the blank voice text sent nothing.
        QTRY_COMPARE(peer.messages(QStringLiteral("server-udp")).size(), 1);
        QTRY_COMPARE(peer.messages(QStringLiteral("screen")).size(), 1);
        QCOMPARE(peer.messages(QStringLiteral("server-udp")).at(0),
                 gbk(QStringLiteral("ZDHJ^ZDID:12^PDHM:A005^NAME:张三^ZSNM:超声二室")));
        QCOMPARE(peer.messages(QStringLiteral("screen")).at(0),
                 gbk(QStringLiteral("#WAITOR::NAME=张三&WINID=A005#WAITOR::NAME=李四&WINID=A006#TIP::请稍候#")));
        QVERIFY(peer.errors().isEmpty());
    }

    void noAddressLeavesTheLinkIdle()
    {
        CallingServerLink link;
        CallingServerLink::Settings s;
        s.enabled = true;
        s.host = QString();
        QSignalSpy failed(&link, &CallingServerLink::connectFailed);
        link.start(s);
        // With no host, send returns NoAddress before any transport is used.
        QCOMPARE(link.send(QStringLiteral("HINTx")), SendOutcome::NoAddress);
        link.connectNow();
        // connectNow() with no host makes no attempt, so no failure is reported.
        QTest::qWait(100);
        QCOMPARE(failed.size(), 0);
        link.shutdown();
        // shutdown() still logs the deactivation of both the TCP and the UDP client.
        QVERIFY(todaysLog().contains(QStringLiteral("ClientSocket1.Active:=False")));
        QVERIFY(todaysLog().contains(QStringLiteral("IdUDPClient1.Active:=False")));
    }
};

QTEST_GUILESS_MAIN(TstQueueAnnounce)
#include "tst_queue_announce.moc"

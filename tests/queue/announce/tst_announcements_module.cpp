/*
 * Tests the debug-menu item of AnnouncementsModule that sends typed text to the door screen. The
 * test writes a config that points the room screen at the peer's screen port, loads it into a
 * WorkstationContext, and hosts the module in a FakeShell. A scripted text asker records each
 * prompt and returns queued answers in order. After the screen link connects, the test triggers
 * the item three times: a real text, a blank text, and no answer. Only the first may reach the
 * peer, and it must arrive unchanged apart from encoding.
 */
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "peers/AnnouncePeer.h"
#include "queue/announce/ui/AnnouncementsModule.h"
#include "shell/support/FakeShell.h"
#include "shell/support/RecordingPrompt.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using namespace usws::testing;

// The announcements' part of the main window, on real sockets to the
// stand-in door screen.
class TstAnnouncementsModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void doorScreenTestItemSendsTheTextAsTyped()
    {
        AnnouncePeer peer;
        QVERIFY(peer.ok());
        QTemporaryDir dir;
        AppLog::instance().setFolder(dir.filePath(QStringLiteral("cslog")));
        QFile f(dir.filePath(QStringLiteral("config.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Enables the room screen on loopback at the port the peer reported.
        f.write(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><RoomScreen B_useRoomScreen=\"true\" "
                           "S_RoomScreenIp=\"127.0.0.1\" I_RoomScreenPort=\"%1\"/></config>\n")
                .arg(peer.screenPort)
                .toUtf8());
        f.close();
        ConfigStore params;
        params.loadFromFile(dir.filePath(QStringLiteral("config.xml")));
        WorkstationContext context;
        context.params = &params;
        // Settings are read after the file is loaded, so they see the screen values.
        context.settings.readAll(params);
        RecordingPrompt prompt{RecordingPrompt::TakeDefaults};
        FakeShell shell(context, prompt);
        // The raw pointer is taken before ownership moves into the shell, so the test can still
        // reach the module.
        auto owned = std::make_unique<AnnouncementsModule>();
        AnnouncementsModule *module = owned.get();
        QStringList asked;
        // First trigger gets the text, second a single space; the third finds the list empty.
        QStringList answers{QStringLiteral("#WAITOR::NAME=张三&WINID=J001"), QStringLiteral(" ")};
        module->setTextAsker([&](const QString &caption, const QString &label, const QString &initial) {
            asked << caption + QLatin1Char('|') + label + QLatin1Char('|') + initial;
            // An empty optional is returned once the answers run out, which the module treats as a
            // cancelled box.
            return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
        });
        shell.addModule(std::move(owned));
        // QTRY_VERIFY keeps the event loop running until the screen link reports a connection.
        QTRY_VERIFY(module->announcer()->doorScreen().isConnected());

        QAction *item = nullptr;
        // The item is found by its text in the "调试" menu; if more than one matched, the last one
        // would be used.
        for (QAction *a : shell.topMenu(QStringLiteral("调试"))->actions())
            if (a->text() == QStringLiteral("诊室小屏发送消息测试"))
                item = a;
        QVERIFY(item);
        item->trigger();
        // The asker receives caption, label and the entry template as its initial text, joined
        // here with '|'.
        QCOMPARE(asked, QStringList{"诊室小屏-消息测试|请输入诊室小屏测试参数|#WAITOR::NAME={name}&WINID={num}"});
        QTRY_COMPARE(peer.messages(QStringLiteral("screen")).size(), 1);
        // GBK bytes, nothing added.
        QCOMPARE(peer.messages(QStringLiteral("screen")).at(0),
                 QByteArray("#WAITOR::NAME=\xD5\xC5\xC8\xFD&WINID=J001"));
        // A blank text and a cancelled box send nothing.
        item->trigger();
        item->trigger();
        // The pause gives any stray message time to arrive before the count is checked.
        QTest::qWait(300);
        QCOMPARE(peer.messages(QStringLiteral("screen")).size(), 1);
        // No message reached the user through the prompt.
        QVERIFY(prompt.told.isEmpty());
        module->onExit(shell);
    }
};

QTEST_MAIN(TstAnnouncementsModule)
#include "tst_announcements_module.moc"

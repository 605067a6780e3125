/*
 * Checks GlobalHotkeys where keys cannot be grabbed globally: how virtual-key numbers map to
 * function keys, the rules registerKey keeps, and the fallback shortcuts that fire only through
 * the application's own window. Each test builds its own GlobalHotkeys, and each hot key is an
 * index bound to at most one virtual key.
 */
#include "shell/hotkeys/GlobalHotkeys.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace usws;

// Without an X11 display (this test runs offscreen) the hot keys become
// application-wide shortcuts of the main window.
class TestHotkeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void functionKeys_data();
    void functionKeys();
    void keysOtherThanFunctionKeysAreRefused();
    void oneKeyServesOneHotKey();
    void fallbackShortcutsActWhileOurWindowIsActive();
};

void TestHotkeys::functionKeys_data()
{
    QTest::addColumn<int>("virtualKey");
    QTest::addColumn<int>("functionKey");
    QTest::addColumn<QKeySequence>("sequence");

    // Only F1 to F12 map: 112 is F1, so 118 gives 118 − 111 = 7. Both 111 and 124 fall outside,
    // giving no number and an empty sequence.
    QTest::newRow("below F1 (Windows key)") << 111 << 0 << QKeySequence();
    QTest::newRow("F1") << 112 << 1 << QKeySequence(Qt::Key_F1);
    QTest::newRow("F7 (capture default)") << 118 << 7 << QKeySequence(Qt::Key_F7);
    QTest::newRow("F11 (quick background default)") << 122 << 11 << QKeySequence(Qt::Key_F11);
    QTest::newRow("F12") << 123 << 12 << QKeySequence(Qt::Key_F12);
    QTest::newRow("F13 is not offered") << 124 << 0 << QKeySequence();
    QTest::newRow("letter A") << 65 << 0 << QKeySequence();
}

void TestHotkeys::functionKeys()
{
    QFETCH(int, virtualKey);
    QFETCH(int, functionKey);
    QFETCH(QKeySequence, sequence);

    // value_or(0) turns an absent number into the table's 0.
    QCOMPARE(GlobalHotkeys::functionKeyNumber(virtualKey).value_or(0), functionKey);
    QCOMPARE(GlobalHotkeys::keySequenceFor(virtualKey), sequence);
}

void TestHotkeys::keysOtherThanFunctionKeysAreRefused()
{
    GlobalHotkeys hotkeys;
    QVERIFY(!hotkeys.isGlobal());
    // A letter is refused, and keyOf gives 0 for an index with no key.
    QVERIFY(!hotkeys.registerKey(0, 65).ok());
    QCOMPARE(hotkeys.keyOf(0), 0);
    // A refused new key leaves the old binding in place.
    QVERIFY(hotkeys.registerKey(0, 118).ok());
    QVERIFY(!hotkeys.registerKey(0, 0).ok());
    QCOMPARE(hotkeys.keyOf(0), 118);
}

void TestHotkeys::oneKeyServesOneHotKey()
{
    GlobalHotkeys hotkeys;
    QVERIFY(hotkeys.registerKey(0, 118).ok());
    // A key already bound to index 0 is refused for index 1, which stays unbound.
    QVERIFY(!hotkeys.registerKey(1, 118).ok());
    QCOMPARE(hotkeys.keyOf(1), 0);
    // Once hot key 0 moves away, F7 is free for hot key 1.
    QVERIFY(hotkeys.registerKey(0, 119).ok());
    QVERIFY(hotkeys.registerKey(1, 118).ok());
}

void TestHotkeys::fallbackShortcutsActWhileOurWindowIsActive()
{
    QWindow window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    GlobalHotkeys hotkeys;
    // Registered before setFallbackParent, so its shortcut must still be created once the parent
    // is set.
    QVERIFY(hotkeys.registerKey(0, 118).ok()); // before the parent is known
    hotkeys.setFallbackParent(&window);
    QVERIFY(hotkeys.registerKey(3, 122).ok());
    QSignalSpy activated(&hotkeys, &GlobalHotkeys::activated);

    QTest::keyClick(&window, Qt::Key_F7);
    QTest::keyClick(&window, Qt::Key_F11);
    // F8 is bound to no index, so two signals follow, each carrying the hot key's index as its
    // first argument.
    QTest::keyClick(&window, Qt::Key_F8);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).toInt(), 0);
    QCOMPARE(activated.at(1).at(0).toInt(), 3);

    // Moving hot key 0 releases F7.
    QVERIFY(hotkeys.registerKey(0, 119).ok());
    QTest::keyClick(&window, Qt::Key_F7);
    QCOMPARE(activated.count(), 2);
    QTest::keyClick(&window, Qt::Key_F8);
    QCOMPARE(activated.count(), 3);

    // Removes the F8 shortcut of index 0 and the F11 one of index 3 alike.
    hotkeys.unregisterAll();
    QTest::keyClick(&window, Qt::Key_F8);
    QTest::keyClick(&window, Qt::Key_F11);
    QCOMPARE(activated.count(), 3);
}

QTEST_MAIN(TestHotkeys)
#include "tst_hotkeys.moc"

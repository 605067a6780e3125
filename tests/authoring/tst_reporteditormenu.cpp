/*
 * Checks the context menu of the report editors: the order of its visible entries, that the
 * editing commands act on the editor given to setTarget, and that each page-level command emits
 * exactly its own signal once. Actions are looked up by caption through ReportEditorMenu::action,
 * so the Chinese captions are the keys every case uses.
 */
#include "authoring/ui/ReportEditorMenu.h"
#include "authoring/ui/ReportRichEdit.h"

#include <QSignalSpy>
#include <QTest>

using namespace usws;

class tst_ReportEditorMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void orderAndSeparators();
    void editingCommandsActOnTarget();
    void pageCommandsAreSignalled_data();
    void pageCommandsAreSignalled();
};

void tst_ReportEditorMenu::orderAndSeparators()
{
    ReportEditorMenu menu;
    QStringList shown;
    // Separators are recorded as "-" so the list shows where groups split. Hidden actions are
    // skipped, which leaves out the 关闭输入法 entry checked below.
    for (QAction *a : menu.actions()) {
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    const QStringList expected = {"停用词条选择功能",
                                  "添加选中词条到智能词库",
                                  "打开智能词库",
                                  "-",
                                  "复制",
                                  "粘贴",
                                  "剪切",
                                  "-",
                                  "撤消",
                                  "全选",
                                  "删除",
                                  "-",
                                  "添加选中字符到特殊符号",
                                  "将选中字符的字体设为默认",
                                  "-",
                                  "选择系统默认的输入法",
                                  "-",
                                  "设置编辑器底色"};
    QCOMPARE(shown, expected);
    // That entry exists in the menu but is hidden.
    QVERIFY(menu.action(QStringLiteral("关闭输入法")));
    QVERIFY(!menu.action(QStringLiteral("关闭输入法"))->isVisible());
}

// Select-all, copy, delete and undo all work on the conclusion while it is the target, and
// findings keeps no selection. After retargeting, paste puts the copied text at the end of
// findings, so the clipboard carries text between the two editors.
void tst_ReportEditorMenu::editingCommandsActOnTarget()
{
    ReportRichEdit findings;
    ReportRichEdit conclusion;
    findings.setPlainText(QStringLiteral("所见"));
    conclusion.setPlainText(QStringLiteral("提示文字"));
    ReportEditorMenu menu;
    menu.setTarget(&conclusion);
    menu.action(QStringLiteral("全选"))->trigger();
    QCOMPARE(conclusion.textCursor().selectedText(), QStringLiteral("提示文字"));
    QVERIFY(!findings.textCursor().hasSelection());
    menu.action(QStringLiteral("复制"))->trigger();
    menu.action(QStringLiteral("删除"))->trigger();
    QCOMPARE(conclusion.toPlainText(), QString());
    menu.action(QStringLiteral("撤消"))->trigger();
    QCOMPARE(conclusion.toPlainText(), QStringLiteral("提示文字"));
    menu.setTarget(&findings);
    QTextCursor end = findings.textCursor();
    end.movePosition(QTextCursor::End);
    findings.setTextCursor(end);
    menu.action(QStringLiteral("粘贴"))->trigger();
    QCOMPARE(findings.toPlainText(), QStringLiteral("所见提示文字"));
}

void tst_ReportEditorMenu::pageCommandsAreSignalled_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("停用词条选择功能") << "停用词条选择功能" << QByteArray(SIGNAL(disablePhraseSelectionRequested()));
    QTest::newRow("添加选中词条到智能词库")
        << "添加选中词条到智能词库" << QByteArray(SIGNAL(addToPhraseLibraryRequested()));
    QTest::newRow("打开智能词库") << "打开智能词库" << QByteArray(SIGNAL(openPhraseLibraryRequested()));
    QTest::newRow("添加选中字符到特殊符号") << "添加选中字符到特殊符号" << QByteArray(SIGNAL(addToSymbolsRequested()));
    QTest::newRow("将选中字符的字体设为默认")
        << "将选中字符的字体设为默认" << QByteArray(SIGNAL(saveDefaultFontRequested()));
    QTest::newRow("选择系统默认的输入法") << "选择系统默认的输入法" << QByteArray(SIGNAL(chooseInputMethodRequested()));
    QTest::newRow("设置编辑器底色") << "设置编辑器底色" << QByteArray(SIGNAL(chooseEditorBackgroundRequested()));
}

// QSignalSpy takes the SIGNAL() string from the data row, and isValid fails when the menu has no
// such signal. One trigger must give exactly one emission.
void tst_ReportEditorMenu::pageCommandsAreSignalled()
{
    QFETCH(QString, caption);
    QFETCH(QByteArray, signal);
    ReportEditorMenu menu;
    QSignalSpy spy(&menu, signal.constData());
    QVERIFY(spy.isValid());
    menu.action(caption)->trigger();
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(tst_ReportEditorMenu)
#include "tst_reporteditormenu.moc"

/*
 * Checks that CaseListWorkbook::write turns rows pulled from a Source callback into an .xlsx file,
 * and that the file takes its final name only when the write succeeds. readBack reopens the
 * workbook with a Python script, so the check does not rely on the writer's own code. chunks()
 * serves prepared batches of rows and then empty ones. One test checks the header, cell values and
 * escaping; the data-driven test shows that a cancel or a failing source leaves an earlier file as
 * it was, with no leftover files.
 */
#include "search/CaseListWorkbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;

namespace {

// Reads the first sheet of an .xlsx back with an independent reader (the
// Python standard library): one line per row, cells joined by a tab.
QStringList readBack(const QString &path)
{
    // The script resolves shared-string and inline-string cells and turns column letters into a
    // 1-based index (A=1, Z=26, AA=27). Gaps are padded with empty fields up to the row's highest
    // filled column, so a row whose trailing cells are absent prints fewer fields.
    const QString script = QStringLiteral(R"(
import sys, zipfile, re, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
for row in sheet.iter('{%s}row' % ns['m']):
    cells = {}
    for c in row.findall('m:c', ns):
        col = re.match('[A-Z]+', c.get('r')).group(0)
        idx = 0
        for ch in col: idx = idx * 26 + ord(ch) - 64
        t = c.get('t')
        if t == 's': v = shared[int(c.find('m:v', ns).text)]
        elif t == 'inlineStr': v = ''.join(x.text or '' for x in c.iter('{%s}t' % ns['m']))
        else: v = c.find('m:v', ns).text if c.find('m:v', ns) is not None else ''
        cells[idx] = v
    width = max(cells) if cells else 0
    sys.stdout.write('\t'.join(cells.get(i, '') for i in range(1, width + 1)) + '\n')
)");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    // If python3 is missing, the 30 s timeout passes or the script exits non-zero, the result is a
    // single line that no expected content matches, so the comparison fails and stderr is logged.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {QStringLiteral("unreadable")};
    }
    // SkipEmptyParts drops the empty piece after the final newline, and also any row that printed
    // nothing.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

CaseListWorkbook::Source chunks(QList<QList<QVariantMap>> parts)
{
    // The parts are kept behind a shared_ptr so the copyable lambda inside the Source keeps
    // consuming the same list across calls. Each call takes the next part, and an empty list once
    // they run out.
    auto remaining = std::make_shared<QList<QList<QVariantMap>>>(std::move(parts));
    return [remaining]() -> Result<QList<QVariantMap>> {
        if (remaining->isEmpty())
            return QList<QVariantMap>{};
        return remaining->takeFirst();
    };
}

const QList<CaseListWorkbook::Column> kColumns = {{QStringLiteral("csid"), QStringLiteral("超声号")},
                                                  {QStringLiteral("name"), QStringLiteral("姓名")},
                                                  {QStringLiteral("baogaoriqi"), QStringLiteral("检查日期")}};

} // namespace

class TstSearchExports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workbookReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("病案.xlsx"));
        const QList<QVariantMap> first{
            {{"csid", "CS1"}, {"name", "张三"}, {"baogaoriqi", QDateTime(QDate(2026, 12, 1), QTime(9, 30))}},
            {{"csid", "CS2"}, {"name", "O'Brien <&>"}}};
        const QList<QVariantMap> second{{{"csid", "CS3"}, {"name", "=1+1"}}};
        // The rows arrive in two batches, so CS3 only shows up if the writer keeps pulling after
        // the first batch.
        const Status s = CaseListWorkbook::write(path, kColumns, chunks({first, second}));
        QVERIFY2(s, qPrintable(s.error()));
        // The date-time comes back as text, the second row has no third cell, the XML-special
        // characters survive, and a formula-like name stays literal text.
        QCOMPARE(readBack(path), (QStringList{"超声号\t姓名\t检查日期", "CS1\t张三\t2026-12-01 09:30:00",
                                              "CS2\tO'Brien <&>", "CS3\t=1+1"}));
        // Hidden files are listed too, so this proves no temporary file is left next to the
        // finished workbook.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("病案.xlsx")});
    }

    void cancelledOrFailedExportLeavesNoFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("source failed") << false;
    }

    void cancelledOrFailedExportLeavesNoFile()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("previous export");
        }
        int calls = 0;
        const CaseListWorkbook::Source source = [&]() -> Result<QList<QVariantMap>> {
            // With cancel false, every pull after the first fails with a connection error. With
            // cancel true, every pull succeeds and the progress callback returns false once it
            // reports 3 written, which stops the write.
            if (++calls > 1 && !cancel)
                return Result<QList<QVariantMap>>::failure(QStringLiteral("连接失败!"));
            return QList<QVariantMap>{{{"csid", "CS1"}}, {{"csid", "CS2"}}};
        };
        const Status s =
            CaseListWorkbook::write(path, kColumns, source, [&](qint64 written) { return !(cancel && written == 3); });
        QVERIFY(!s);
        QCOMPARE(s.error(), cancel ? QStringLiteral("导出已取消") : QStringLiteral("连接失败!"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The old bytes are still there, so a failed or cancelled write never replaced the
        // existing file.
        QCOMPARE(old.readAll(), QByteArray("previous export"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xlsx")});
    }
};

QTEST_GUILESS_MAIN(TstSearchExports)
#include "tst_search_exports.moc"

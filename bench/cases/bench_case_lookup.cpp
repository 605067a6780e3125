// Timing of what a doctor waits for on a large database: loading today's
// list of a room (yesterday to tomorrow, as the list's default), opening a
// case by its number (the row read and the case lock taken) and saving it
// (report texts and six print pictures). Run on a database filled by
// usws-fill-cases; the list and the opening should stay under 50 ms.
//
//   build/bench/cases/bench_case_lookup --link LINK [--times N]

#include "cases/CaseLock.h"
#include "cases/CaseOpenService.h"
#include "cases/CaseSaveService.h"
#include "cases/Database.h"
#include "cases/LinkFile.h"
#include "cases/TodayList.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace usws;

namespace {

// Sorts the nanosecond samples and picks by index: size/2 for p50 and size*95/100 for p95. For
// example, 200 samples use elements 100 and 190. extra is appended after the count.
void report(const QString &what, QList<qint64> ns, const QString &extra = {})
{
    std::sort(ns.begin(), ns.end());
    const auto ms = [](qint64 v) { return QString::number(v / 1e6, 'f', 2); };
    QTextStream(stdout) << what << ": p50 " << ms(ns.at(ns.size() / 2)) << " ms, p95 "
                        << ms(ns.at(ns.size() * 95 / 100)) << " ms, max " << ms(ns.last()) << " ms over " << ns.size()
                        << extra << Qt::endl;
}

// A print picture as the boxes hand it over: a 640x480 JPEG.
QByteArray printPicture(int n)
{
    // Each pixel is a ramp (x * n + y) % 200 plus noise of 0 to 39, so values stay within 0 to
    // 238. The factor n makes each of the six pictures differ.
    QImage image(640, 480, QImage::Format_RGB32);
    // A speckled grey picture compresses about as an ultrasound still does.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = (x * n + y) % 200 + QRandomGenerator::global()->bounded(40);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as a JPEG at quality 90 into memory, and these bytes are what a print
    // picture box carries.
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString linkText;
    int times = 200;
    // Arguments are read in pairs, and an unknown flag is skipped with its value. A trailing flag
    // without a value is ignored. A non-numeric --times gives 0, which the check below rejects.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--link"))
            linkText = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--times"))
            times = args.at(i + 1).toInt();
    }
    if (linkText.isEmpty() || times <= 0) {
        QTextStream(stderr) << "usage: bench_case_lookup --link LINK [--times N]" << Qt::endl;
        return 2;
    }
    // --link takes either a path to a link file or the link text itself. When a file of that name
    // exists, it is read.
    const Result<LinkFile> link = QFile::exists(linkText) ? LinkFile::read(linkText) : LinkFile::parse(linkText);
    if (!link) {
        QTextStream(stderr) << link.error() << Qt::endl;
        return 1;
    }
    auto opened = Database::open(link.value(), QString(), QStringLiteral("lookup"));
    if (!opened) {
        QTextStream(stderr) << opened.error() << Qt::endl;
        return 1;
    }
    Database &db = *opened.value();
    const Result<QVariant> total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM patient"));
    // Only rows whose csid begins with BM count as filled cases. Their count bounds the random
    // numbers drawn below.
    const Result<QVariant> filled = db.scalar(QStringLiteral("SELECT COUNT(*) FROM patient WHERE csid LIKE 'BM%'"));
    if (!total || !filled || filled.value().toLongLong() == 0) {
        QTextStream(stderr) << "no invented cases: run usws-fill-cases first" << Qt::endl;
        return 1;
    }
    const qint64 rows = filled.value().toLongLong();
    QTextStream(stdout) << (db.isSQLite() ? "SQLite" : "PostgreSQL") << ", " << total.value().toLongLong()
                        << " case rows" << Qt::endl;

    const QString room = QStringLiteral("超声1室");
    const QDate today = QDate::currentDate();
    QList<qint64> listNs;
    int listed = 0;
    QElapsedTimer t;
    // Each list query is timed alone. listed keeps the row count of the last query for the report
    // line.
    for (int i = 0; i < times; ++i) {
        t.start();
        const Result<QList<TodayListRow>> list = TodayList::query(db, TodayList::defaultRange(room, today, true));
        listNs << t.nsecsElapsed();
        if (!list) {
            QTextStream(stderr) << list.error() << Qt::endl;
            return 1;
        }
        listed = int(list.value().size());
    }
    report(QStringLiteral("today's list"), listNs, QStringLiteral(" (%1 rows each)").arg(listed));

    // One lock object serves both opening and saving, so the lock taken by openByNumber is
    // released through the same object.
    CaseLock lock(db, QStringLiteral("bench"), CaseLock::stationName(room));
    CaseOpenService service(db, lock);
    QList<qint64> openNs;
    for (int i = 0; i < times; ++i) {
        // bounded(rows) yields 0 to rows-1, so n runs from 1 to rows. With seven-digit zero
        // padding, n = 42 becomes BM0000042.
        const qint64 n = 1 + QRandomGenerator::global()->bounded(rows);
        const QString csid = QStringLiteral("BM%1").arg(n, 7, 10, QLatin1Char('0'));
        const QDateTime now = QDateTime::currentDateTime();
        t.start();
        const Result<OpenedCase> c = service.openByNumber(csid, now);
        openNs << t.nsecsElapsed();
        if (!c) {
            QTextStream(stderr) << csid << ": " << c.error() << Qt::endl;
            return 1;
        }
        // The lock is released right after timing, so no round leaves its case locked.
        lock.release(c.value().id);
    }
    report(QStringLiteral("open a case by number"), openNs);

    // Grants editing of the user's own and others' reports and changes of both the examining and
    // the reviewing doctor.
    SaveRights rights;
    rights.userName = QStringLiteral("bench");
    rights.editReport = true;
    rights.editOtherReport = true;
    rights.changeExaminingDoctor = true;
    rights.changeReviewingDoctor = true;
    CaseSaveService saver(db, lock, rights, room);
    QTemporaryDir folder;
    QList<PrintPictureBox> boxes;
    // The six pictures are built once, outside any timing, and reused for every save.
    for (int i = 1; i <= 6; ++i)
        boxes << PrintPictureBox{true, true, printPicture(i)};
    // Saves are capped at 50 whatever --times says.
    const int saves = qMin(times, 50);
    QList<qint64> saveNs;
    for (int i = 0; i < saves; ++i) {
        const qint64 n = 1 + QRandomGenerator::global()->bounded(rows);
        const QDateTime now = QDateTime::currentDateTime();
        const Result<OpenedCase> c = service.openByNumber(QStringLiteral("BM%1").arg(n, 7, 10, QLatin1Char('0')), now);
        // Failed and read-only opens are skipped without a sample, so fewer than saves timings may
        // be reported. If none remain, the save report is left out.
        if (!c || c.value().readOnly)
            continue;
        CaseSaveRequest request;
        request.caseId = c.value().id;
        request.columns = {{QStringLiteral("name"), QStringLiteral("测试%1").arg(i)}};
        request.changedFields = {QStringLiteral("name")};
        ReportTexts texts;
        texts.findingsPlain = c.value().row.value(QStringLiteral("jinchasuojian")).toString();
        // The RTF forms are a bare rtf1 wrapper around the plain text read from the case row.
        texts.findingsRtf = QStringLiteral("{\\rtf1\\ansi ") + texts.findingsPlain + QLatin1Char('}');
        texts.conclusionPlain = c.value().row.value(QStringLiteral("jianchajielun")).toString();
        texts.conclusionRtf = QStringLiteral("{\\rtf1\\ansi ") + texts.conclusionPlain + QLatin1Char('}');
        request.texts = texts;
        request.patientName = QStringLiteral("测试%1").arg(i);
        request.patientNumber = c.value().csid;
        request.pictures = boxes;
        request.previousSaves = 1;
        request.editLimitMinutes = 1000000;
        request.imageFolder = folder.path();
        request.now = now;
        // Only the save call is timed; the open before it is not.
        t.start();
        const CaseSaveOutcome saved = saver.save(request);
        saveNs << t.nsecsElapsed();
        if (!saved.ok()) {
            QTextStream(stderr) << c.value().csid << ": " << saved.message << Qt::endl;
            return 1;
        }
        // The lock is released after each save, as after each open above.
        lock.release(c.value().id);
    }
    if (!saveNs.isEmpty())
        report(QStringLiteral("save a case (texts and six print pictures)"), saveNs);
    return 0;
}

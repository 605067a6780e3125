// Timing of the program's start as a doctor meets it, on a demo station laid
// out in a temporary folder (SQLite):
//   start-up to login: from starting the process to the moment it waits for
//     the login (the unattended login reads standard input there, where the
//     login window would open);
//   login to first case: from handing over the staff number, name and
//     password to the first case's row in the database. The main window
//     creates the first case three seconds after it is first shown, so this
//     figure includes that wait.
//
//   build/bench/app/bench_startup [runs]
//
// Linux only: the waiting point is read from /proc/PID/syscall.

#include "cases/Database.h"
#include "cases/LinkFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>

using namespace usws;

namespace {

const QString kBin = QStringLiteral(USWS_BINARY_DIR);

QProcessEnvironment environment()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("USWS_UNATTENDED"), QStringLiteral("1"));
    e.remove(QStringLiteral("USWS_STATION"));
    return e;
}

bool runTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Whether the process's main thread sits in read() on standard input.
bool waitsOnStdin(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().startsWith("0 0x0 ");
}

qint64 caseRows(Database &db)
{
    const Result<QVariant> n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM patient"));
    return n ? n.value().toLongLong() : -1;
}

void report(const QString &what, QList<qint64> ms)
{
    std::sort(ms.begin(), ms.end());
    QTextStream(stdout) << what << ": median " << ms.at(ms.size() / 2) << " ms, min " << ms.first() << " ms, max "
                        << ms.last() << " ms over " << ms.size() << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString station = dir.filePath(QStringLiteral("station"));
    const QString program = kBin + QStringLiteral("/src/usworkstation");
    if (!runTool(program, {QStringLiteral("--init-station"), station}) ||
        !runTool(kBin + QStringLiteral("/src/cases/usws-dbtool"),
                 {QStringLiteral("init"), QStringLiteral("--station"), station, QStringLiteral("--seed"),
                  station + QStringLiteral("/seed/demo-seed.json")}) ||
        !runTool(kBin + QStringLiteral("/src/authoring/templates/usws-templatetool"),
                 {QStringLiteral("init"), QStringLiteral("--station"), station, QStringLiteral("--seed"),
                  station + QStringLiteral("/seed/demo-templates.json")}) ||
        !runTool(kBin + QStringLiteral("/src/users/usws-passwd"),
                 {QStringLiteral("--station"), station, QStringLiteral("--staff"), QStringLiteral("9001")},
                 "bench-9001\n")) {
        QTextStream(stderr) << "cannot lay out the demo station" << Qt::endl;
        return 1;
    }
    const Result<LinkFile> link = LinkFile::read(QDir(station).filePath(QStringLiteral("main.udl")));
    if (!link) {
        QTextStream(stderr) << link.error() << Qt::endl;
        return 1;
    }
    auto opened = Database::open(link.value(), station, QStringLiteral("watch"));
    if (!opened) {
        QTextStream(stderr) << opened.error() << Qt::endl;
        return 1;
    }
    Database &db = *opened.value();

    QList<qint64> startup;
    QList<qint64> firstCase;
    for (int run = 0; run < runs; ++run) {
        const qint64 before = caseRows(db);
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program, {QStringLiteral("--station"), station});
        if (!p.waitForStarted()) {
            QTextStream(stderr) << "cannot start " << program << Qt::endl;
            return 1;
        }
        while (!waitsOnStdin(p.processId()) && t.elapsed() < 60000)
            QThread::usleep(500);
        startup << t.elapsed();
        t.restart();
        p.write(QStringLiteral("9001\n演示管理员\nbench-9001\n").toUtf8());
        p.waitForBytesWritten();
        while (caseRows(db) <= before && t.elapsed() < 60000)
            QThread::msleep(5);
        firstCase << t.elapsed();
        p.terminate();
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
        }
    }
    report(QStringLiteral("start-up to login"), startup);
    report(QStringLiteral("login to first case (3 s of it the designed wait)"), firstCase);
    return 0;
}

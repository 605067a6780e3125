// Time of the RTF codec on report-sized texts: reading fixtures of other
// programs, writing, and the plain-text walk, plus a long report with a big
// measurement table. Prints milliseconds per operation.
//
//   build/bench/authoring/bench_rtf_codec [iterations]
#include "authoring/RtfCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>
#include <functional>

using namespace usws;

namespace {

// Reads a file from the RTF fixture folder of the source tree. qFatal aborts the whole benchmark
// when a fixture cannot be opened, so no timing is ever printed for empty input.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(USWS_SOURCE_DIR "/tests/authoring/rtf-fixtures/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// A long report: 200 formatted paragraphs and a 40 x 6 measurement table.
void fillLongReport(QTextDocument &document)
{
    // The plain runs below are inserted with an empty QTextCharFormat, so they take this default
    // font. Only the middle run of each paragraph carries the red bold format.
    document.setDefaultFont(QFont(QStringLiteral("宋体"), 14));
    QTextCursor cursor(&document);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    // insertBlock runs only from the second round on, so the document holds exactly 200 paragraphs
    // of three runs each before the table.
    for (int i = 0; i < 200; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("肝脏大小形态正常，包膜光滑，实质回声均匀，"), QTextCharFormat());
        cursor.insertText(QStringLiteral("门静脉内径 1.2 cm，"), red);
        cursor.insertText(QStringLiteral("血流通畅。"), QTextCharFormat());
    }
    cursor.insertBlock();
    QTextTable *table = cursor.insertTable(40, 6);
    // Cell texts are numbered r * 6 + c. They run from 0 in the top-left cell to 239 in the
    // bottom-right cell.
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 6; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QStringLiteral("测量%1").arg(r * 6 + c));
    }
}

// One untimed call comes first, then the mean over the iterations is printed in milliseconds. For
// example, 400 ms in total over 200 iterations prints 2.000.
void measure(const char *what, int iterations, const std::function<void()> &operation)
{
    operation(); // warm-up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        operation();
    std::printf("%-40s %10.3f ms\n", what, double(timer.nsecsElapsed()) / 1e6 / iterations);
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform the caller already chose and falls back to offscreen only when the variable
    // is unset or empty. It must be set before QGuiApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // atoi gives 0 for a non-number, and qMax lifts that to 1.
    const int iterations = argc > 1 ? qMax(1, atoi(argv[1])) : 200;

    for (const char *name : {"richedit-gbk.rtf", "richedit-table.rtf", "word-unicode.rtf", "libreoffice.rtf"}) {
        const QByteArray data = fixture(name);
        measure(qPrintable(QStringLiteral("read %1 (%2 B)").arg(QLatin1String(name)).arg(data.size())), iterations,
                [&] {
                    // A fresh document in each call, so every read starts from an empty document.
                    QTextDocument document;
                    RtfCodec::read(data, &document);
                });
    }

    QTextDocument report;
    fillLongReport(report);
    // This RTF is written once outside any timing and is also the input of the "read long report"
    // measurement.
    const QByteArray written = RtfCodec::write(report);
    std::printf("long report: %d characters, RTF %lld bytes\n", report.characterCount(),
                static_cast<long long>(written.size()));
    // The long report runs a tenth as often, but at least once: 200 iterations give 20, and 5 give
    // 1.
    const int longIterations = qMax(1, iterations / 10);
    measure("write long report", longIterations, [&] { RtfCodec::write(report); });
    measure("read long report", longIterations, [&] {
        QTextDocument document;
        RtfCodec::read(written, &document);
    });
    measure("plain text of long report", longIterations, [&] { RtfCodec::plainText(report); });
    return 0;
}

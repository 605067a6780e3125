/*
 * Streams rows from a caller's source into an xlsx file through libxlsxwriter in constant-memory
 * mode. write puts the captions in row 0, then pulls chunks until an empty one arrives, writing
 * each non-null cell as a string and reporting progress after each row. The workbook is built in
 * the target's folder under a dot-prefixed name with a millisecond stamp, and is renamed over the
 * target only when everything succeeded; otherwise the part file is removed.
 */
#include "CaseListWorkbook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cstdio>

namespace usws {

namespace {

// xlsx holds at most this many rows per sheet.
constexpr qint64 kMaxRows = 1048576;

// Date-times keep their seconds here. Every other value goes through its string form, so numbers
// land as text cells.
QByteArray cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    return v.toString().toUtf8();
}

} // namespace

Status CaseListWorkbook::write(const QString &path, const QList<Column> &columns, const Source &rows,
                               const Progress &progress)
{
    const QFileInfo target(path);
    // E.g. target /x/list.xlsx at millisecond 12345 gives /x/.list.xlsx.12345.part, in the same
    // folder so the final rename stays on one file system.
    const QString part = QDir(target.absolutePath())
                             .filePath(QStringLiteral(".") + target.fileName() +
                                       QStringLiteral(".%1.part").arg(QDateTime::currentMSecsSinceEpoch()));
    // The encoded bytes name the same file for both the library and std::rename.
    const QByteArray partName = QFile::encodeName(part);
    lxw_workbook_options options{};
    // Constant-memory mode needs rows written in ascending order, which the header-then-data loop
    // does.
    options.constant_memory = LXW_TRUE; // rows are streamed, not held
    options.tmpdir = nullptr;
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        return Status::failure(QStringLiteral("无法创建文件 ") + path);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "病案");
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), header);

    qint64 written = 0;
    QString failure;
    bool cancelled = false;
    while (failure.isEmpty() && !cancelled) {
        const Result<QList<QVariantMap>> chunk = rows();
        if (!chunk) {
            failure = chunk.error();
            break;
        }
        if (chunk.value().isEmpty())
            break;
        for (const QVariantMap &row : chunk.value()) {
            // Row 0 holds the captions, so at most 1048575 data rows fit; the check fails when one
            // more row would reach index 1048576.
            if (written + 1 >= kMaxRows) {
                failure = QStringLiteral("超过 xlsx 的最大行数");
                break;
            }
            ++written;
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant v = row.value(columns[c].key);
                // Null values leave the cell empty instead of writing an empty string.
                if (v.isNull())
                    continue;
                const lxw_error e =
                    worksheet_write_string(sheet, lxw_row_t(written), lxw_col_t(c), cellText(v).constData(), nullptr);
                if (e != LXW_NO_ERROR) {
                    failure = QString::fromUtf8(lxw_strerror(e));
                    break;
                }
            }
            // Progress runs after the row's cells, so its count includes that row; false stops at
            // once.
            if (progress && !progress(written)) {
                cancelled = true;
                break;
            }
        }
    }
    // The book is closed in every case, also after a failure, before the part file is removed.
    const lxw_error closed = workbook_close(book);
    // A close error counts only when nothing failed earlier, so the first cause is the one
    // reported.
    if (failure.isEmpty() && !cancelled && closed != LXW_NO_ERROR)
        failure = QString::fromUtf8(lxw_strerror(closed));
    if (cancelled || !failure.isEmpty()) {
        QFile::remove(part);
        return Status::failure(cancelled ? cancelledText() : failure);
    }
    // rename(2) replaces the target in one step.
    if (std::rename(partName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(part);
        return Status::failure(QStringLiteral("无法写入文件 ") + path);
    }
    return {};
}

} // namespace usws

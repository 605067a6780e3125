#pragma once

#include "core/Result.h"

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QRandomGenerator;

namespace usws {

// The picture buffer "houtaiCap": loose stills that belong to no case, kept
// in a folder of the station until they are loaded into whichever case is
// open. Every write keeps what is there: a still never replaces another.
class PictureBuffer
{
public:
    explicit PictureBuffer(QString folder);

    static QString folderName() { return QStringLiteral("houtaiCap"); }
    QString folder() const { return m_folder; }
    Status ensureFolder() const;

    // The stills shown as tiles: "*.jpg" files whose names do not hold "bz"
    // (the marked copies of report pictures), by name, which is time order.
    QStringList pictures() const;

    // Tiles are 137 pixels square on a pitch of 139.
    static constexpr int tileSize = 137;
    static constexpr int tilePitch = 139;
    // Tiles per row in a view `width` pixels wide: the whole tiles that fit,
    // at least one.
    static int columnsFor(int width);
    static QPoint tilePosition(int index, int columns);

    static QString titleText(int count)
    {
        return QStringLiteral("缓冲区图片 共( ") + QString::number(count) + QStringLiteral(" 幅)");
    }
    static QString clearCaption() { return QStringLiteral("清空临时图片"); }
    static QString clearQuestion() { return QStringLiteral("  清空后的临时图片不可恢复，直的要清空吗?"); }
    static QString copiedCaption() { return QStringLiteral("复制图像到后台"); }
    // Asked after a case's pictures went into the buffer.
    static QString copiedQuestion();

    // Deletes those of `paths` that are files of the buffer folder itself;
    // anything else is left alone. Returns how many were deleted.
    int remove(const QStringList &paths) const;

    // Copies `paths` into a case folder as new stills ("c" + a new image
    // name + ".jpg"), never over an existing file. Returns the new files.
    // `cancelled` is asked before each still (those loaded stay), and
    // `progress` told (stills done, stills asked for) as it goes.
    Result<QStringList> loadInto(const QStringList &paths, const QString &caseFolder, const QTime &time,
                                 QRandomGenerator &generator, const std::function<bool()> &cancelled = {},
                                 const std::function<void(int done, int total)> &progress = {}) const;

    // The captured stills of a case folder, under new names of `now`.
    // `cancelled` is asked before each still; those copied stay.
    Result<int> addStills(const QString &caseFolder, const QDateTime &now,
                          const std::function<bool()> &cancelled = {}) const;

    // "将当前病人图像存入后台缓冲区": every file and sub-folder of the case
    // folder under its own name; files already in the buffer stay.
    // `cancelled` is asked before each file.
    Result<int> addCaseFolder(const QString &caseFolder, const std::function<bool()> &cancelled = {}) const;

private:
    bool isOwnFile(const QString &path) const;

    QString m_folder;
};

} // namespace usws

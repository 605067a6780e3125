#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace usws {

// What the search shows of a selected case besides the grid: its summary
// and the pictures of its folder.
namespace CaseFolderView {

// "【检查号】:..." lines of a case row (lower-case keys).
QString summary(const QVariantMap &row);

// The report pictures rpt1.jpg ... rpt6.jpg in order, found without regard
// to letter case (stations on other systems wrote "RPT1.jpg" or "rpt1.jpg").
QStringList reportPictures(const QString &folder);
// The captured pictures c*.jpg, by name, in any letter case.
QStringList capturedPictures(const QString &folder);

inline QString missingFolderText(const QString &folder)
{
    return QStringLiteral(" 路径") + folder + QStringLiteral("不存在!");
}

} // namespace CaseFolderView
} // namespace usws

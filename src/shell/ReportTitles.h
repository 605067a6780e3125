#pragma once

#include <QStringList>

namespace usws {

// The report titles of the title boxes, from "RptTitle.lst" (one a line).
struct ReportTitles
{
    QStringList titles;
    int selected = 0;

    static QString defaultTitle() { return QStringLiteral("超声检查报告单"); }

    // Selects entry `titleNum` when it exists; otherwise appends and selects
    // the default title. A missing file gives the default title only.
    static ReportTitles load(const QString &listFile, int titleNum);
};

} // namespace usws

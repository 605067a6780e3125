#pragma once

#include "cases/CaseSaveService.h"

#include <functional>

namespace usws {

// What the case form needs from the report editors, lent by whoever composes
// the main window. Every member may stay empty.
struct ReportTextPort
{
    std::function<ReportTexts()> texts;
    std::function<void(const ReportTexts &)> load;
    // The editors changed since load() or markSaved().
    std::function<bool()> modified;
    std::function<void()> markSaved;
    std::function<void(bool)> setReadOnly;
};

// What the case form needs from the print picture boxes. Without them the
// files "rpt1.jpg" ... "rpt6.jpg" are neither written nor removed.
struct PrintPicturePort
{
    // The six boxes as the save sees them.
    std::function<QList<PrintPictureBox>()> boxes;
    // Shows the pictures of a case folder (missing files leave a box empty).
    std::function<void(const QString &folder)> load;
    std::function<void()> markSaved;
    // A printed report is shown read-only: the boxes take no drops or clears.
    std::function<void(bool)> setReadOnly;
};

} // namespace usws

#pragma once

#include "RenderedReport.h"
#include "ReportFields.h"
#include "ReportTemplate.h"

namespace usws {

// Lays a bound template out into pages of positioned items. Text is measured
// once at a fixed resolution (1200 dpi, unhinted, design metrics), so that
// every device that paints the result breaks lines at the same places.
class ReportLayouter final
{
public:
    // The resolution text is measured at.
    static constexpr double MeasureDpi = 1200.0;

    static RenderedReport layout(const ReportTemplate &report, const ReportFields &fields);

    // The "grid6" picture rule on a band: geometry and visibility of
    // Picture1..Picture6 and the band height from the count in the band's tag.
    // `bandWidth` is the printable width in units. `room`, when above 0, is
    // the height a page's body offers: pictures that would reach beyond it
    // (on a small sheet) are made smaller, keeping their aspect and places,
    // rather than printed over the page footer.
    static void applyPictureRule(ReportBand &band, double bandWidth, double room = 0);
};

} // namespace usws

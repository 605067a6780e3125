#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace usws {

// Writes a report template back as ".rptml" text that the parser reads into
// the same model: writing what was parsed from written text gives the same
// bytes again. Lengths are written in template units, margins in mm; object
// fonts name only what differs from the page font. Comments and elements the
// parser skips are not kept.
class ReportTemplateWriter final
{
public:
    // `lines`, when given, receives the line of each band and of each of its
    // objects, in document order (band, its objects, next band, ...).
    static QByteArray write(const ReportTemplate &report, QList<int> *lines = nullptr);

    // A length as the writer spells it: at most three decimals, no trailing zeros.
    static QString number(double value);
};

} // namespace usws

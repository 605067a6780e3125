#pragma once

#include "output/RenderedReport.h"
#include "output/ReportContract.h"
#include "output/ReportTemplate.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace usws {

// The page the designer shows: the template bound and laid out exactly as a
// print binds it, with a chosen case's row or a sample one, and with sample
// report pictures so that the picture layout can be seen.
class DesignPreview final
{
public:
    DesignPreview();
    ~DesignPreview();

    // A made-up case with every column a template usually shows.
    static QVariantMap sampleCaseRow();

    // Lays `report` out, as its saved file reads, with `values` and `row`; `pictures` sample pictures
    // (0 to 6) stand in for the case's report pictures unless `values`
    // names a case image folder.
    RenderedReport render(const ReportTemplate &report, ContractValues values, const QVariantMap &row, int pictures,
                          const QDateTime &printTime = QDateTime::currentDateTime());

    // The name of the topmost object drawn at `unitPos` of a page; empty
    // when nothing is there.
    static QString objectAt(const RenderedPage &page, QPointF unitPos);
    // Where an object is drawn on a page (the union of its items); empty
    // when it is not drawn.
    static QRectF objectBounds(const RenderedPage &page, const QString &name);

private:
    QString samplePictureFolder(int count);

    std::unique_ptr<QTemporaryDir> m_pictures;
    int m_written = 0;
};

} // namespace usws

#pragma once

#include "core/Result.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace usws {

// Template units: 1 unit = 1/96 inch, so that 1 cm = 37.7953 units.
namespace ReportUnits {
inline constexpr double PerInch = 96.0;
inline constexpr double PerMm = PerInch / 25.4;
inline constexpr double PerCm = PerInch / 2.54;
inline constexpr double PerPoint = PerInch / 72.0;
} // namespace ReportUnits

struct FontStyle
{
    QString family;
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontStyle &) const = default;
};

enum class BandKind { PageHeader, ReportTitle, ColumnHeader, MasterData, Summary, PageFooter };
enum class ObjectKind { Text, Rich, Picture, Line, Rect };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };
enum class PictureFit { Stretch, KeepAspect, Center, Width, None };

// One object of a band. Geometry is in template units relative to the band's
// top-left corner.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;
    bool visible = true;
    QString visibleIf;
    QString tag;

    // Frame sides (left, top, right, bottom) and fill.
    bool frame[4] = {false, false, false, false};
    double frameWidth = 1.0;
    QColor frameColor = Qt::black;
    QColor fill; // invalid: no fill

    // text and rich
    QString content; // text: content with field expressions
    FontStyle font;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;
    double lineSpacing = 1.0;
    QString format;
    QString source;             // rich: expression giving RTF, HTML or plain text
    QString fallback;           // rich: used when `source` is empty
    bool forceFontSize = false; // rich: every run takes font.pointSize

    // picture
    QString fileExpr; // expression naming a file
    QString imageFile;
    QImage image; // embedded or bound picture
    PictureFit fit = PictureFit::KeepAspect;

    // line
    QLineF line;
    double penWidth = 1.0;
    Qt::PenStyle penStyle = Qt::SolidLine;

    bool hasFrame() const { return frame[0] || frame[1] || frame[2] || frame[3]; }
};

struct ReportBand
{
    BandKind kind = BandKind::Summary;
    QString name;
    double height = 0;
    bool allowSplit = false;
    QString dataset;
    QString pictureRule;
    QString pictureAnchor;
    double pictureGap = 5;
    QString tag; // the numeric tag a picture rule reads
    QVector<ReportObject> objects;
};

struct PageSetup
{
    QString paper = QStringLiteral("A4");
    QSizeF paperMm{210, 297};
    bool landscape = false;
    QMarginsF marginsMm{10, 10, 10, 10};
    FontStyle font{QStringLiteral("宋体"), 10.0};

    // Page size and margins in template units, orientation applied.
    QSizeF pageSize() const;
    QMarginsF margins() const;
    double contentWidth() const;
};

// A parsed report template (".rptml"): page set-up, declared data sets and
// bands of positioned objects. The program binds values into it by object
// name before laying it out.
class ReportTemplate
{
public:
    // `errorLine`, when given, receives the line of a parse error (0 when
    // the text parses).
    static Result<ReportTemplate> parse(const QByteArray &xml, int *errorLine = nullptr);
    static Result<ReportTemplate> load(const QString &path);
    // A template holds a few logos at most; anything larger is not a template.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    QString name;
    PageSetup page;
    QStringList datasets;
    QVector<ReportBand> bands;

    ReportObject *findObject(const QString &objectName);
    const ReportObject *findObject(const QString &objectName) const;
    ReportBand *findBand(const QString &bandName);
    // Every object of every band.
    QVector<ReportObject *> allObjects();
};

// A length attribute: plain units, or with a "mm", "cm" or "pt" suffix.
std::optional<double> parseReportLength(const QString &text);
QString bandKindName(BandKind kind);

} // namespace usws

/*
 * Serialises a laid-out report into a JSON page model: paper name, orientation, page size and, for
 * each page, a list of items whose geometry is rounded to one decimal. Every item records its
 * kind, source object and box. Text, pictures and lines add their own fields, while boxes keep
 * only those three.
 */
#include "RenderedReport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace usws {

namespace {

// Rounds to one decimal with halves going away from zero: 12.345 gives 123.45, which rounds to
// 123, so 12.3.
double r1(double v)
{
    return std::round(v * 10) / 10;
}

QJsonArray rectJson(const QRectF &r)
{
    return {r1(r.x()), r1(r.y()), r1(r.width()), r1(r.height())};
}

QString kindName(PageItem::Kind kind)
{
    switch (kind) {
    case PageItem::Kind::TextLine:
        return QStringLiteral("text");
    case PageItem::Kind::Picture:
        return QStringLiteral("picture");
    case PageItem::Kind::Line:
        return QStringLiteral("line");
    case PageItem::Kind::Box:
        return QStringLiteral("box");
    }
    // Reached only for a value outside the four enumerators, and the kind is then an empty string.
    return {};
}

} // namespace

QJsonDocument RenderedReport::toJson() const
{
    QJsonArray pageArray;
    for (const RenderedPage &page : pages) {
        QJsonArray items;
        for (const PageItem &item : page.items) {
            QJsonObject o;
            o.insert(QStringLiteral("kind"), kindName(item.kind));
            o.insert(QStringLiteral("object"), item.object);
            o.insert(QStringLiteral("rect"), rectJson(item.rect));
            if (item.kind == PageItem::Kind::TextLine) {
                // The line's text is its runs joined together, and x is the first run's baseline,
                // so font changes inside a line do not show.
                QString text;
                for (const TextRun &run : item.runs)
                    text += run.text;
                o.insert(QStringLiteral("text"), text);
                if (!item.runs.isEmpty())
                    o.insert(QStringLiteral("x"), r1(item.runs.first().baseline.x()));
            } else if (item.kind == PageItem::Kind::Picture) {
                // Only the file name is kept, not its folder, so the dump does not depend on where
                // images are stored.
                o.insert(QStringLiteral("file"), QFileInfo(item.imageFile).fileName());
                o.insert(QStringLiteral("drawn"), rectJson(item.imageRect));
            } else if (item.kind == PageItem::Kind::Line) {
                o.insert(QStringLiteral("line"),
                         QJsonArray{r1(item.line.x1()), r1(item.line.y1()), r1(item.line.x2()), r1(item.line.y2())});
            }
            items.append(o);
        }
        pageArray.append(QJsonObject{{QStringLiteral("items"), items}});
    }
    QJsonObject root;
    root.insert(QStringLiteral("paper"), paper);
    root.insert(QStringLiteral("landscape"), landscape);
    root.insert(QStringLiteral("size"), QJsonArray{r1(pageSize.width()), r1(pageSize.height())});
    root.insert(QStringLiteral("pages"), pageArray);
    return QJsonDocument(root);
}

} // namespace usws

/*
 * Holds the report template being designed, with bounded undo and redo stacks of whole-template
 * snapshots, each tagged with a revision number. Structural edits (add, duplicate, remove, move)
 * call record() before changing anything, so each snapshot is the state before the edit. Property
 * edits copy the template, apply the caller's change, and keep it as an undo step only when the
 * serialized result differs. An item is a band index plus an object index, where object -1 means
 * the band itself. Revisions let modified() compare against the last saved one, so undoing back to
 * the saved state clears the flag.
 */
#include "TemplateDocument.h"

#include "TemplateChecker.h"
#include "output/ReportTemplateWriter.h"

#include <QSet>

namespace usws {

namespace {

// Gives the prefix that uniqueName numbers. Text and any unlisted kind fall through to "Memo", and
// pictures get "Image".
QString prefixFor(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Rich:
        return QStringLiteral("Rich");
    case ObjectKind::Picture:
        return QStringLiteral("Image");
    case ObjectKind::Line:
        return QStringLiteral("Line");
    case ObjectKind::Rect:
        return QStringLiteral("Shape");
    case ObjectKind::Text:
        break;
    }
    return QStringLiteral("Memo");
}

// Two templates count as equal when the writer produces identical output, so a change the written
// file would not show records no undo step.
bool sameTemplate(const ReportTemplate &a, const ReportTemplate &b)
{
    return ReportTemplateWriter::write(a) == ReportTemplateWriter::write(b);
}

} // namespace

TemplateDocument::TemplateDocument(ReportTemplate report)
    : m_report(std::move(report))
{}

// Rejects out-of-range band indexes, including the empty item {-1,-1}, so callers can pass any
// item and test for null.
const ReportBand *TemplateDocument::band(TemplateItem item) const
{
    if (item.band < 0 || item.band >= m_report.bands.size())
        return nullptr;
    return &m_report.bands.at(item.band);
}

// The band check comes first. An object index of -1 (a band item) is out of range here and yields
// null.
const ReportObject *TemplateDocument::object(TemplateItem item) const
{
    const ReportBand *b = band(item);
    if (!b || item.object < 0 || item.object >= b->objects.size())
        return nullptr;
    return &b->objects.at(item.object);
}

// Bands are searched in order, each before its own objects, and the first match wins. An empty
// name returns the empty item, so unnamed objects never match one another.
TemplateItem TemplateDocument::find(const QString &name) const
{
    if (name.isEmpty())
        return {};
    for (int b = 0; b < m_report.bands.size(); ++b) {
        if (m_report.bands.at(b).name == name)
            return {b, -1};
        const QVector<ReportObject> &objects = m_report.bands.at(b).objects;
        for (int o = 0; o < objects.size(); ++o)
            if (objects.at(o).name == name)
                return {b, o};
    }
    return {};
}

// The object is tried first, because a valid object item also has a valid band. An unnamed band
// falls back to its kind's name.
QString TemplateDocument::label(TemplateItem item) const
{
    if (const ReportObject *o = object(item))
        return o->name.isEmpty() ? QStringLiteral("(未命名)") : o->name;
    if (const ReportBand *b = band(item))
        return b->name.isEmpty() ? bandKindName(b->kind) : b->name;
    return {};
}

// Collects every band and object name, then tries prefix1, prefix2, … and skips taken names and
// names the program fills. For example, with Memo1 and Memo2 present, "Memo" gives "Memo3".
QString TemplateDocument::uniqueName(const QString &prefix) const
{
    QSet<QString> used;
    for (const ReportBand &b : m_report.bands) {
        used.insert(b.name);
        for (const ReportObject &o : b.objects)
            used.insert(o.name);
    }
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name) && !TemplateChecker::isContractName(name))
            return name;
    }
}

// Pushes the pre-edit state with its revision, drops the oldest past MaxUndo (200), and clears
// redo, since a new edit starts a new branch. The state then takes a revision from a counter that
// only grows, so a state reached after undo plus a new edit never matches the saved revision.
void TemplateDocument::record()
{
    m_undo.append(Snapshot{m_report, m_revision});
    if (m_undo.size() > MaxUndo)
        m_undo.removeFirst();
    m_redo.clear();
    m_revision = m_nextRevision++;
}

// m_report already holds the change. It swaps `before` back in just for record(), so the stored
// snapshot is the pre-change state, then restores the changed template.
bool TemplateDocument::commitIfChanged(const ReportTemplate &before)
{
    if (sameTemplate(before, m_report))
        return false;
    const ReportTemplate after = m_report;
    m_report = before;
    record();
    m_report = after;
    return true;
}

// Returns the empty item for a band that does not exist. Width is the smaller of 200 units and the
// page's content width.
TemplateItem TemplateDocument::addObject(int bandIndex, ObjectKind kind)
{
    if (bandIndex < 0 || bandIndex >= m_report.bands.size())
        return {};
    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(prefixFor(kind));
    o.font = m_report.page.font;
    const double width = qMin(m_report.page.contentWidth(), 200.0);
    switch (kind) {
    case ObjectKind::Text:
        o.rect = QRectF(0, 0, 120, 20);
        o.content = QStringLiteral("文本");
        break;
    case ObjectKind::Rich:
        o.rect = QRectF(0, 0, width, 40);
        o.stretch = true;
        break;
    case ObjectKind::Picture:
        o.rect = QRectF(0, 0, 120, 90);
        break;
    case ObjectKind::Line:
        // A horizontal line whose box has zero height; both are set so rect and line agree.
        o.line = QLineF(0, 0, width, 0);
        o.rect = QRectF(0, 0, width, 0);
        break;
    case ObjectKind::Rect:
        o.rect = QRectF(0, 0, 120, 40);
        o.frame[0] = o.frame[1] = o.frame[2] = o.frame[3] = true;
        break;
    }
    // Recorded after the object is built but before it is appended, so undo removes it.
    record();
    m_report.bands[bandIndex].objects.append(o);
    // The new object is appended, so it is drawn last and its index is size-1.
    return {bandIndex, int(m_report.bands[bandIndex].objects.size()) - 1};
}

TemplateItem TemplateDocument::duplicate(TemplateItem item)
{
    const ReportObject *source = object(item);
    if (!source)
        return {};
    ReportObject copy = *source;
    // A copy of a contract object must not be filled too: it gets a plain name.
    QString prefix = source->name;
    // Strips trailing digits so the copy continues the original's series. For example, "Memo12"
    // becomes prefix "Memo" and then the next free "Memo<n>".
    while (!prefix.isEmpty() && prefix.back().isDigit())
        prefix.chop(1);
    // A name made only of digits leaves an empty prefix, so it falls back to the kind's prefix, as
    // contract names do.
    if (prefix.isEmpty() || TemplateChecker::isContractName(source->name))
        prefix = prefixFor(source->kind);
    copy.name = uniqueName(prefix);
    // Offset by 2 mm so the copy is seen beside its original.
    const double step = 2 * ReportUnits::PerMm;
    // Rect and line are shifted together so a line's ends stay consistent with its box.
    copy.rect.translate(step, step);
    copy.line.translate(step, step);
    record();
    // Inserted right after the source, so it is drawn just above it.
    m_report.bands[item.band].objects.insert(item.object + 1, copy);
    return {item.band, item.object + 1};
}

// Picks the item to select next. It keeps the same index, clamped to what remains: removing object
// 2 of 3 returns index 1. An emptied band returns the band, and removing the last band returns the
// empty item.
TemplateItem TemplateDocument::remove(TemplateItem item)
{
    if (object(item)) {
        record();
        QVector<ReportObject> &objects = m_report.bands[item.band].objects;
        objects.removeAt(item.object);
        if (objects.isEmpty())
            return {item.band, -1};
        return {item.band, qMin(item.object, int(objects.size()) - 1)};
    }
    if (band(item)) {
        record();
        m_report.bands.removeAt(item.band);
        if (m_report.bands.isEmpty())
            return {};
        return {qMin(item.band, int(m_report.bands.size()) - 1), -1};
    }
    return {};
}

// A target outside the list returns the item unchanged and records nothing. Steps larger than 1
// shift the items in between.
TemplateItem TemplateDocument::move(TemplateItem item, int step)
{
    if (object(item)) {
        QVector<ReportObject> &objects = m_report.bands[item.band].objects;
        const int to = item.object + step;
        if (to < 0 || to >= objects.size())
            return item;
        record();
        m_report.bands[item.band].objects.move(item.object, to);
        return {item.band, to};
    }
    if (band(item)) {
        const int to = item.band + step;
        if (to < 0 || to >= m_report.bands.size())
            return item;
        record();
        m_report.bands.move(item.band, to);
        return {to, -1};
    }
    return item;
}

// The whole template is copied first, because commitIfChanged compares and records complete
// templates.
bool TemplateDocument::editObject(TemplateItem item, const std::function<void(ReportObject &)> &change)
{
    if (!object(item))
        return false;
    const ReportTemplate before = m_report;
    change(m_report.bands[item.band].objects[item.object]);
    return commitIfChanged(before);
}

bool TemplateDocument::editBand(TemplateItem item, const std::function<void(ReportBand &)> &change)
{
    if (!band(item))
        return false;
    const ReportTemplate before = m_report;
    change(m_report.bands[item.band]);
    return commitIfChanged(before);
}

bool TemplateDocument::editPage(const std::function<void(PageSetup &)> &change)
{
    const ReportTemplate before = m_report;
    change(m_report.page);
    return commitIfChanged(before);
}

// For a line, the box is derived from its two end points rather than rect. Each coordinate is
// divided by PerMm.
QRectF TemplateDocument::rectMm(const ReportObject &o)
{
    const QRectF r = o.kind == ObjectKind::Line
                         ? QRectF(QPointF(qMin(o.line.x1(), o.line.x2()), qMin(o.line.y1(), o.line.y2())),
                                  QPointF(qMax(o.line.x1(), o.line.x2()), qMax(o.line.y1(), o.line.y2())))
                         : o.rect;
    const double k = ReportUnits::PerMm;
    return QRectF(r.x() / k, r.y() / k, r.width() / k, r.height() / k);
}

// The incoming millimetre box is scaled to template units first.
void TemplateDocument::setRectMm(ReportObject &o, const QRectF &mm)
{
    const double k = ReportUnits::PerMm;
    const QRectF r(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
    if (o.kind == ObjectKind::Line) {
        // Each end keeps the corner of the box it sat on.
        const QLineF l = o.line;
        // For example, a line drawn from (10,5) to (0,0) has firstLeft and firstTop false, so its
        // first end goes to the new box's bottom-right corner, keeping its direction.
        const bool firstLeft = l.x1() <= l.x2();
        const bool firstTop = l.y1() <= l.y2();
        o.line = QLineF(firstLeft ? r.left() : r.right(), firstTop ? r.top() : r.bottom(),
                        firstLeft ? r.right() : r.left(), firstTop ? r.bottom() : r.top());
    }
    // Normalizing flips a negative width or height into a proper box.
    o.rect = r.normalized();
}

// Restoring the snapshot's revision along with its template lets modified() turn false again when
// undo returns to the saved state.
void TemplateDocument::undo()
{
    if (m_undo.isEmpty())
        return;
    m_redo.append(Snapshot{m_report, m_revision});
    const Snapshot s = m_undo.takeLast();
    m_report = s.report;
    m_revision = s.revision;
}

// Mirrors undo: the current state and revision go onto the undo stack before the redo snapshot is
// restored.
void TemplateDocument::redo()
{
    if (m_redo.isEmpty())
        return;
    m_undo.append(Snapshot{m_report, m_revision});
    const Snapshot s = m_redo.takeLast();
    m_report = s.report;
    m_revision = s.revision;
}

} // namespace usws

#pragma once

#include "output/ReportTemplate.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace usws {

// A band (object < 0) or an object of a band of the template being designed.
struct TemplateItem
{
    int band = -1;
    int object = -1;
    bool isBand() const { return band >= 0 && object < 0; }
    bool isObject() const { return band >= 0 && object >= 0; }
    bool operator==(const TemplateItem &) const = default;
};

// The template open in the designer and the edits made to it: adding,
// duplicating, deleting and reordering bands' objects, changing properties,
// with undo and redo of every edit. Each edit keeps the template whole, so
// the designer can always show and check it.
class TemplateDocument final
{
public:
    explicit TemplateDocument(ReportTemplate report = {});

    const ReportTemplate &report() const { return m_report; }
    const ReportBand *band(TemplateItem item) const;
    const ReportObject *object(TemplateItem item) const;
    TemplateItem find(const QString &name) const;
    // The name a tree or a message shows for an item.
    QString label(TemplateItem item) const;

    // New objects: a unique name, a small default size at the band's top
    // left. Pictures are not named "Picture<n>" and texts never take a name
    // the program fills, so that a new object is not filled by surprise.
    TemplateItem addObject(int band, ObjectKind kind);
    TemplateItem duplicate(TemplateItem item);
    // Returns the item to select afterwards.
    TemplateItem remove(TemplateItem item);
    // Moves an object within its band's order (the order it is drawn in) or
    // a band within the report; returns where it went.
    TemplateItem move(TemplateItem item, int step);

    // Changes an object or a band as one undoable edit. Returns false (and
    // records nothing) when the change left it as it was.
    bool editObject(TemplateItem item, const std::function<void(ReportObject &)> &change);
    bool editBand(TemplateItem item, const std::function<void(ReportBand &)> &change);
    bool editPage(const std::function<void(PageSetup &)> &change);

    // An object's box in millimetres relative to its band; a line's box is
    // the one its two ends span, and setting it moves and scales the ends.
    static QRectF rectMm(const ReportObject &o);
    static void setRectMm(ReportObject &o, const QRectF &mm);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    void undo();
    void redo();

    bool modified() const { return m_revision != m_savedRevision; }
    void markSaved() { m_savedRevision = m_revision; }

    QString uniqueName(const QString &prefix) const;

private:
    struct Snapshot
    {
        ReportTemplate report;
        int revision;
    };
    void record();
    bool commitIfChanged(const ReportTemplate &before);

    ReportTemplate m_report;
    QList<Snapshot> m_undo;
    QList<Snapshot> m_redo;
    int m_revision = 0;
    int m_nextRevision = 1;
    int m_savedRevision = 0;
    static constexpr int MaxUndo = 200;
};

} // namespace usws

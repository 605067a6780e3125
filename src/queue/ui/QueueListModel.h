#pragma once

#include "queue/QueueTypes.h"

#include <QAbstractTableModel>

namespace usws {

// One queue list for a table view: the rows of a QueueTable, coloured by
// their "呼叫状态", with the sort mark "↑"/"↓" on the sorted column's title.
class QueueListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(QueueTable table);
    const QueueTable &table() const { return m_table; }
    // The sort mark on `column`'s title; -1 clears every mark.
    void setSortMark(int column, Qt::SortOrder order);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Columns the lists never show, and the fixed widths in characters.
    static bool isHidden(const QString &column);
    static int widthInCharacters(const QString &column, int examPartWidth);
    static bool isLeftAligned(const QString &column);

private:
    QueueTable m_table;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace usws

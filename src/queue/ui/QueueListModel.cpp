/*
 * Presents a QueueTable to a table view. Rows and columns come straight from the table. Display
 * text is trimmed and date-times are formatted, while the edit role hands out the raw value as the
 * sort key. Background and text colours follow each row's call state. setTable replaces the whole
 * table under a model reset. setSortMark only records which title carries the arrow and asks views
 * to repaint the headers. The static helpers judge a column by its name: whether to hide it, how
 * wide it is, and whether to left-align it.
 */
#include "QueueListModel.h"

#include <QColor>
#include <QHash>

namespace usws {

void QueueListModel::setTable(QueueTable table)
{
    // A full reset is used because the row count and the column count may both change.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void QueueListModel::setSortMark(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    // Every title is refreshed because the mark may have moved from another column. With no
    // columns there is no valid range to report.
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int QueueListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int QueueListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QVariant QueueListModel::data(const QModelIndex &index, int role) const
{
    // An index past the table's last row gives an empty value.
    if (!index.isValid() || index.row() >= m_table.rows.size())
        return {};
    const QVariant value = m_table.rows.at(index.row()).value(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Date-times show in a fixed 24-hour pattern with seconds. Other values show as trimmed
        // text, and a null value shows as an empty string.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return value.isNull() ? QVariant(QString()) : QVariant(value.toString().trimmed());
    case Qt::EditRole: // the sort key
        return value;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (isLeftAligned(m_table.columns.value(index.column())) ? Qt::AlignLeft : Qt::AlignHCenter) |
            Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The colour comes from the row's "呼叫状态" column, whichever cell is asked for. Calling rows
        // are white on red, waiting rows navy on pale blue, and all other rows black on white.
        const QString state = m_table.value(index.row(), QStringLiteral("呼叫状态")).toString();
        const bool background = role == Qt::BackgroundRole;
        if (state == QStringLiteral("正在呼叫"))
            return background ? QColor(Qt::red) : QColor(Qt::white);
        if (state == QStringLiteral("等待呼叫"))
            return background ? QColor(228, 231, 252) : QColor(0, 0, 128);
        return background ? QColor(Qt::white) : QColor(Qt::black);
    }
    default:
        return {};
    }
}

QVariant QueueListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_table.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString title = m_table.columns.at(section).trimmed();
    // Only the marked section gets an arrow. For example, with the mark on section 2 ascending, a
    // title "排队号" there reads "排队号↑".
    if (section != m_sortColumn)
        return title;
    return title + (m_sortOrder == Qt::AscendingOrder ? QStringLiteral("↑") : QStringLiteral("↓"));
}

bool QueueListModel::isHidden(const QString &column)
{
    static const QStringList hidden = {QStringLiteral("zdlid"),   QStringLiteral("yxid"),      QStringLiteral("dlid"),
                                       QStringLiteral("moneys"),  QStringLiteral("youxianji"), QStringLiteral("roomid"),
                                       QStringLiteral("hjstate"), QStringLiteral("items")};
    // The match ignores case, so "ZDLID" is hidden as well.
    return hidden.contains(column, Qt::CaseInsensitive);
}

int QueueListModel::widthInCharacters(const QString &column, int examPartWidth)
{
    static const QHash<QString, int> widths = {
        {QStringLiteral("队列"), 8},      {QStringLiteral("优先级"), 5},   {QStringLiteral("备注"), 12},
        {QStringLiteral("诊室"), 8},      {QStringLiteral("排队号"), 6},   {QStringLiteral("病人姓名"), 9},
        {QStringLiteral("最后呼叫"), 9},  {QStringLiteral("指定医生"), 9}, {QStringLiteral("排队状态"), 9},
        {QStringLiteral("登记时间"), 18}, {QStringLiteral("His号"), 9},    {QStringLiteral("性别"), 4},
        {QStringLiteral("年龄"), 4},      {QStringLiteral("单位"), 4},     {QStringLiteral("来源"), 6},
        {QStringLiteral("临床诊断"), 9},  {QStringLiteral("临床医生"), 9}, {QStringLiteral("档案号"), 6},
        {QStringLiteral("住院号"), 4},    {QStringLiteral("床号"), 4},     {QStringLiteral("联系方式"), 8},
        {QStringLiteral("是否预约"), 8},  {QStringLiteral("呼叫状态"), 8}, {QStringLiteral("LastEditDate"), 18},
    };
    // "检查部位" takes the width passed in; zero or a negative value means 15 characters.
    if (column == QStringLiteral("检查部位"))
        return examPartWidth > 0 ? examPartWidth : 15;
    // Any column not in the table is 8 characters wide.
    return widths.value(column, 8);
}

bool QueueListModel::isLeftAligned(const QString &column)
{
    return column == QStringLiteral("备注") || column == QStringLiteral("检查部位");
}

} // namespace usws

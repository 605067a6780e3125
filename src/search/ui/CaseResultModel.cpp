/*
 * A table model over case search rows that a PageSource callback returns page by page. reset
 * installs the callback and loads page 0. The view then calls canFetchMore and fetchMore, which
 * append pages while the source returns a nonzero next value. gridColumns fixes the column order
 * and which row-map key each column reads. data formats age, date and money for display. m_next of
 * 0 means no further page: after the last page, after a failed page, or after clear.
 */
#include "CaseResultModel.h"

#include <QDateTime>

namespace usws {

CaseResultModel::CaseResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

const QList<CaseResultModel::Column> &CaseResultModel::gridColumns()
{
    // Built once. A column's index is its position in this list, so data and headerData always
    // agree.
    static const QList<Column> columns = {
        {QStringLiteral("csid"), QStringLiteral("超声号")},
        {QStringLiteral("name"), QStringLiteral("姓名")},
        {QStringLiteral("sex"), QStringLiteral("性别")},
        {QStringLiteral("age"), QStringLiteral("年龄")},
        {QStringLiteral("baogaoriqi"), QStringLiteral("检查日期")},
        {QStringLiteral("jianchapart"), QStringLiteral("检查部位")},
        {QStringLiteral("songjianpart"), QStringLiteral("送检科室")},
        {QStringLiteral("patientsource"), QStringLiteral("病人来源")},
        {QStringLiteral("jianchadoc"), QStringLiteral("检查医生")},
        {QStringLiteral("baogaodoc"), QStringLiteral("报告医生")},
        {QStringLiteral("workroomname"), QStringLiteral("诊室")},
        {QStringLiteral("money"), QStringLiteral("收费")},
        {QStringLiteral("jianchajielun"), QStringLiteral("诊断结论")},
    };
    return columns;
}

bool CaseResultModel::reset(PageSource source, QString *error)
{
    // The whole model resets. If page 0 fails, there are no rows, m_next stays 0 so nothing more
    // is fetched, and the error text goes to `error` when one is given.
    beginResetModel();
    m_source = std::move(source);
    m_rows.clear();
    m_next = 0;
    const auto page = m_source(0);
    if (page) {
        m_rows = page.value().first;
        m_next = page.value().second;
    } else if (error) {
        *error = page.error();
    }
    endResetModel();
    return page.ok();
}

void CaseResultModel::clear()
{
    beginResetModel();
    m_source = {};
    m_rows.clear();
    m_next = 0;
    endResetModel();
}

void CaseResultModel::removeRowAt(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // Out-of-range indexes are ignored. Removal touches only the rows held here, not the source,
    // and later pages still follow m_next.
    beginRemoveRows({}, index, index);
    m_rows.removeAt(index);
    endRemoveRows();
}

int CaseResultModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows and no columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CaseResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(gridColumns().size());
}

QVariant CaseResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const QVariantMap &r = m_rows.at(index.row());
    const QString key = gridColumns().at(index.column()).key;
    if (key == QLatin1String("age"))
        return r.value(key).toString() + r.value(QStringLiteral("ageunit")).toString();
    const QVariant v = r.value(key);
    if (key == QLatin1String("baogaoriqi")) {
        // The date may be a QDateTime or text in "yyyy-MM-dd HH:mm:ss". Either way it shows to the
        // minute. Text that does not parse is shown unchanged.
        const QDateTime dt = v.typeId() == QMetaType::QDateTime
                                 ? v.toDateTime()
                                 : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : v.toString();
    }
    if (key == QLatin1String("money") && !v.isNull())
        return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

QVariant CaseResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return gridColumns().at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CaseResultModel::canFetchMore(const QModelIndex &parent) const
{
    // Needs a nonzero next value and a source. clear and failed pages both leave m_next at 0.
    return !parent.isValid() && m_next != 0 && m_source;
}

void CaseResultModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const auto page = m_source(m_next);
    // A failed page stops paging and emits pageFailed. The rows loaded so far stay.
    if (!page) {
        m_next = 0;
        Q_EMIT pageFailed(page.error());
        return;
    }
    const QList<QVariantMap> &rows = page.value().first;
    // An empty page inserts nothing, but its next value is still taken.
    if (!rows.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
        m_rows << rows;
        endInsertRows();
    }
    m_next = page.value().second;
}

} // namespace usws

#pragma once

#include "core/Result.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

#include <functional>

namespace usws {

// The rows of a search, fetched a page at a time as the grid scrolls.
class CaseResultModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString key;
        QString caption;
    };
    // Gives the page after the last id shown (0 for the first); the second
    // member is the id the next page starts after, 0 at the end.
    using PageSource = std::function<Result<std::pair<QList<QVariantMap>, qint64>>(qint64 afterId)>;

    explicit CaseResultModel(QObject *parent = nullptr);

    static const QList<Column> &gridColumns();

    // Starts a new result; loads its first page. False with `error` set when
    // the page could not be read.
    bool reset(PageSource source, QString *error = nullptr);
    void clear();

    const QVariantMap &row(int index) const { return m_rows.at(index); }
    int loadedRows() const { return int(m_rows.size()); }
    // Takes a deleted case out of the grid.
    void removeRowAt(int index);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
    void pageFailed(const QString &error);

private:
    PageSource m_source;
    QList<QVariantMap> m_rows;
    qint64 m_next = 0;
};

} // namespace usws

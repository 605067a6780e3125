#pragma once

#include "cases/TodayList.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QPixmap;
class QTableWidget;

namespace usws {

// The page "当日列表": the date range, "未打印", "检索", the count and the grid
// of this room's cases, coloured by print count and by the capture and
// writing designations. It shows rows and asks for actions; the module runs
// them.
class TodayListPage final : public QWidget
{
    Q_OBJECT
public:
    explicit TodayListPage(QWidget *parent = nullptr);

    void setRange(const QDate &start, const QDate &end);
    TodayListFilter filter(const QString &room) const;
    void setRows(const QList<TodayListRow> &rows);
    const QList<TodayListRow> &rows() const { return m_rows; }

    qint64 selectedCaseId() const;
    QString selectedNumber() const;
    QTableWidget *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    QCheckBox *unprintedBox() const { return m_unprinted; }
    QPushButton *queryButton() const { return m_query; }
    QMenu *popup() const { return m_menu; }

    static QStringList headers();
    // Background and text of a row's cells, and of the name cell.
    static QColor rowBackground(int printedCount);
    static QColor nameBackground(bool capture, bool writing);
    static QColor nameForeground(bool capture, bool writing);

    // The marks drawn at the right end of the name cell: capture ("红采" /
    // "灰采") at the far right, writing ("红写" / "灰写") to its left.
    void setMarkImages(const QPixmap &captureOn, const QPixmap &captureOff, const QPixmap &writingOn,
                       const QPixmap &writingOff);

Q_SIGNALS:
    void queryRequested();
    void openRequested(const QString &csid);
    // "采+写", "写", "采" on the selected row.
    void designateRequested(qint64 caseId, bool capture, bool writing, bool open);
    // "不采不写" on the selected row.
    void undesignateRequested(qint64 caseId);
    // "采集" on the selected row: one still into that case now.
    void captureRequested(qint64 caseId);

private:
    QDateEdit *m_start;
    QDateEdit *m_end;
    QCheckBox *m_unprinted;
    QPushButton *m_query;
    QLabel *m_count;
    QTableWidget *m_grid;
    QMenu *m_menu;
    QList<TodayListRow> m_rows;
};

} // namespace usws

#include "TodayListPage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

enum Column { CsidCol, NameCol, PartCol, SexCol, AgeCol, DoubleCheckCol, PrintedCol, DateCol, RoomCol };

} // namespace

QStringList TodayListPage::headers()
{
    return {QStringLiteral("超声号"),   QStringLiteral("姓名"),     QStringLiteral("部位"),
            QStringLiteral("性别"),     QStringLiteral("年龄"),     QStringLiteral("重复检查"),
            QStringLiteral("打印次数"), QStringLiteral("检查日期"), QStringLiteral("站点")};
}

QColor TodayListPage::rowBackground(int printedCount)
{
    return printedCount > 0 ? QColor(228, 230, 252) : QColor(244, 240, 151);
}

QColor TodayListPage::nameBackground(bool capture, bool writing)
{
    if (capture && writing)
        return QColor(244, 85, 32);
    if (capture)
        return QColor(Qt::blue);
    if (writing)
        return QColor(Qt::red);
    return QColor(244, 240, 151);
}

QColor TodayListPage::nameForeground(bool capture, bool writing)
{
    return capture || writing ? QColor(Qt::white) : QColor(0, 0, 128);
}

TodayListPage::TodayListPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TodayListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("从:")));
    m_start = new QDateEdit(QDate::currentDate());
    m_start->setObjectName(QStringLiteral("dp_todayLst_Start"));
    m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_start->setCalendarPopup(true);
    bar->addWidget(m_start);
    bar->addWidget(new QLabel(QStringLiteral("到:")));
    m_end = new QDateEdit(QDate::currentDate());
    m_end->setObjectName(QStringLiteral("dp_todaylst_end"));
    m_end->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_end->setCalendarPopup(true);
    bar->addWidget(m_end);
    m_unprinted = new QCheckBox(QStringLiteral("未打印"));
    m_unprinted->setObjectName(QStringLiteral("Check_todayLst_DoubleCheck"));
    bar->addWidget(m_unprinted);
    m_query = new QPushButton(QStringLiteral("检索"));
    m_query->setObjectName(QStringLiteral("Btn_today_Select"));
    m_query->setAccessibleName(QStringLiteral("检索"));
    bar->addWidget(m_query);
    bar->addStretch();
    layout->addLayout(bar);
    m_count = new QLabel(TodayList::countText(0));
    m_count->setObjectName(QStringLiteral("Lab_today"));
    layout->addWidget(m_count);

    m_grid = new QTableWidget(0, headers().size(), this);
    m_grid->setObjectName(QStringLiteral("DBGrid_todaylist"));
    m_grid->setHorizontalHeaderLabels(headers());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setStyleSheet(
        QStringLiteral("QTableWidget::item:selected { background-color: rgb(58, 157, 94); color: white; }"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);

    m_menu = new QMenu(this);
    const auto addItem = [this](const QString &caption, bool capture, bool writing, bool open) {
        QAction *a = m_menu->addAction(caption);
        a->setObjectName(caption);
        connect(a, &QAction::triggered, this, [this, capture, writing, open] {
            const qint64 id = selectedCaseId();
            if (id > 0)
                Q_EMIT designateRequested(id, capture, writing, open);
        });
    };
    addItem(QStringLiteral("采+写"), true, true, true);
    addItem(QStringLiteral("写"), false, true, true);
    addItem(QStringLiteral("采"), true, false, false);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_query, &QPushButton::clicked, this, &TodayListPage::queryRequested);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_rows.size())
            Q_EMIT openRequested(m_rows.at(row).csid);
    });
}

void TodayListPage::setRange(const QDate &start, const QDate &end)
{
    m_start->setDate(start);
    m_end->setDate(end);
}

TodayListFilter TodayListPage::filter(const QString &room) const
{
    TodayListFilter f;
    f.room = room;
    f.start = m_start->date();
    f.end = m_end->date();
    f.unprintedOnly = m_unprinted->isChecked();
    return f;
}

void TodayListPage::setRows(const QList<TodayListRow> &rows)
{
    m_rows = rows;
    m_grid->setRowCount(0);
    m_grid->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const TodayListRow &row = rows.at(r);
        const QStringList cells = {row.csid,
                                   row.name,
                                   row.examParts,
                                   row.sex,
                                   row.age,
                                   row.doubleCheck,
                                   QString::number(row.printedCount),
                                   row.examDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                   row.workRoomName};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            const bool name = c == NameCol;
            item->setBackground(name ? nameBackground(row.capture, row.writing) : rowBackground(row.printedCount));
            item->setForeground(name ? nameForeground(row.capture, row.writing) : QColor(0, 0, 128));
            if (c == PrintedCol)
                item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r, c, item);
        }
    }
    m_count->setText(TodayList::countText(rows.size()));
}

qint64 TodayListPage::selectedCaseId() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

QString TodayListPage::selectedNumber() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).csid : QString();
}

} // namespace usws

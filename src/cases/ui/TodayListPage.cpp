/*
 * Builds the today-list page: a filter bar of two date edits, a checkbox and a query button, a
 * count label, and a read-only table whose name column is drawn by the local delegate. setRows
 * copies the rows into m_rows and rebuilds every cell, storing the capture and writing flags on
 * the name item for the delegate to read back. The selection helpers, the context-menu actions and
 * the double-click handler map the grid's current row back to m_rows, so grid row r must stay
 * m_rows[r]. setMarkImages only fills the delegate's pixmaps; until then they are null and the
 * name cell paints like any other.
 */
#include "TodayListPage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

// Column indexes in display order; headers() and the cells list in setRows must keep this same
// order, since setRows uses list position as the column.
enum Column { CsidCol, NameCol, PartCol, SexCol, AgeCol, DoubleCheckCol, PrintedCol, DateCol, RoomCol };

// Item roles on the name item only, carrying the row's capture and writing flags so paint can pick
// each on or off pixmap.
constexpr int kCaptureRole = Qt::UserRole + 1;
constexpr int kWritingRole = Qt::UserRole + 2;

// Draws the name cell with the capture and writing marks at its right end;
// the text keeps to the space left of them.
class NameMarksDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Null until setMarkImages; a null pixmap is 0 wide, so with none set paint falls back to the
    // plain delegate.
    QPixmap captureOn, captureOff, writingOn, writingOff;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Room for the name and both marks side by side.
        const QSize text = QStyledItemDelegate::sizeHint(option, index);
        // Each mark reserves the wider of its on and off images, so the requested width does not
        // change when a flag flips; the height uses the on images only.
        const int marks = qMax(captureOn.width(), captureOff.width()) + qMax(writingOn.width(), writingOff.width());
        return QSize(text.width() + marks, qMax(text.height(), qMax(captureOn.height(), writingOn.height())));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPixmap &capture = index.data(kCaptureRole).toBool() ? captureOn : captureOff;
        const QPixmap &writing = index.data(kWritingRole).toBool() ? writingOn : writingOff;
        const int marks = capture.width() + writing.width();
        // No marks at all, or a cell too narrow to keep any text beside them: paint the cell as
        // usual.
        if (marks == 0 || marks >= option.rect.width()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell's own background under the whole cell, then the text in
        // the shortened area.
        const QVariant background = index.data(Qt::BackgroundRole);
        // The base paint below covers only the shortened rect, so the item's brush is laid under
        // the whole cell first; on a selected row it is skipped so the selected background shows.
        if (background.canConvert<QBrush>() && !(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, background.value<QBrush>());
        QStyleOptionViewItem text = option;
        text.rect.setRight(option.rect.right() - marks);
        QStyledItemDelegate::paint(painter, text, index);
        // Example: a cell 100 px wide with two 16 px marks gives marks = 32; the text keeps the
        // left 68 px, capture takes the last 16 px and writing the 16 px before it, both centred
        // vertically.
        QRect marksArea(text.rect.right() + 1, option.rect.top(), marks, option.rect.height());
        painter->fillRect(marksArea, option.palette.toolTipBase());
        const int captureX = option.rect.right() + 1 - capture.width();
        const int writingX = captureX - writing.width();
        painter->drawPixmap(writingX, option.rect.top() + (option.rect.height() - writing.height()) / 2, writing);
        painter->drawPixmap(captureX, option.rect.top() + (option.rect.height() - capture.height()) / 2, capture);
    }
};

} // namespace

QStringList TodayListPage::headers()
{
    return {QStringLiteral("超声号"),   QStringLiteral("姓名"),     QStringLiteral("部位"),
            QStringLiteral("性别"),     QStringLiteral("年龄"),     QStringLiteral("重复检查"),
            QStringLiteral("打印次数"), QStringLiteral("检查日期"), QStringLiteral("站点")};
}

QColor TodayListPage::rowBackground(int printedCount)
{
    // Printed rows (count above zero) get one colour, unprinted rows another; the unprinted colour
    // is also what nameBackground returns when neither flag is set.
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
    // White on any of the three flagged backgrounds, otherwise the (0, 0, 128) text colour setRows
    // gives every other cell.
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

    // Column count comes from headers(); one row selected at a time and no editing, so the grid is
    // only a view of m_rows.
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
    // The row is read when the action fires, not when the menu opens; selectedCaseId returns 0
    // with no current row, and then nothing is emitted.
    const auto addItem = [this](const QString &caption, bool capture, bool writing, bool open) {
        QAction *a = m_menu->addAction(caption);
        a->setObjectName(caption);
        connect(a, &QAction::triggered, this, [this, capture, writing, open] {
            const qint64 id = selectedCaseId();
            if (id > 0)
                Q_EMIT designateRequested(id, capture, writing, open);
        });
    };
    // Same guard, but the one-argument signal is passed as a pointer to member, so one helper
    // serves captureRequested and undesignateRequested.
    const auto addSelectedItem = [this](const QString &caption, void (TodayListPage::*signal)(qint64)) {
        QAction *a = m_menu->addAction(caption);
        a->setObjectName(caption);
        connect(a, &QAction::triggered, this, [this, signal] {
            const qint64 id = selectedCaseId();
            if (id > 0)
                Q_EMIT(this->*signal)(id);
        });
    };
    addSelectedItem(QStringLiteral("采集"), &TodayListPage::captureRequested);
    addItem(QStringLiteral("采+写"), true, true, true);
    addItem(QStringLiteral("写"), false, true, true);
    addItem(QStringLiteral("采"), true, false, false);
    addSelectedItem(QStringLiteral("不采不写"), &TodayListPage::undesignateRequested);
    // Parented to the grid, which deletes it; setMarkImages finds it again through
    // itemDelegateForColumn.
    m_grid->setItemDelegateForColumn(NameCol, new NameMarksDelegate(m_grid));
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_query, &QPushButton::clicked, this, &TodayListPage::queryRequested);
    // Valid because setRows fills rows in list order and sorting is never enabled here; the bounds
    // check guards an index outside m_rows.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_rows.size())
            Q_EMIT openRequested(m_rows.at(row).csid);
    });
}

void TodayListPage::setMarkImages(const QPixmap &captureOn, const QPixmap &captureOff, const QPixmap &writingOn,
                                  const QPixmap &writingOff)
{
    // The static_cast holds only because the constructor installed a NameMarksDelegate on NameCol;
    // the update repaints cells with the new images.
    auto *d = static_cast<NameMarksDelegate *>(m_grid->itemDelegateForColumn(NameCol));
    d->captureOn = captureOn;
    d->captureOff = captureOff;
    d->writingOn = writingOn;
    d->writingOff = writingOff;
    m_grid->viewport()->update();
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
    // Dropping to zero rows first deletes every old item, so nothing from the earlier list
    // survives.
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
            // The name cell takes the designation colours, every other cell the print-count
            // colour; only the name item carries the two flag roles.
            item->setBackground(name ? nameBackground(row.capture, row.writing) : rowBackground(row.printedCount));
            item->setForeground(name ? nameForeground(row.capture, row.writing) : QColor(0, 0, 128));
            if (c == PrintedCol)
                item->setTextAlignment(Qt::AlignCenter);
            if (name) {
                item->setData(kCaptureRole, row.capture);
                item->setData(kWritingRole, row.writing);
            }
            m_grid->setItem(r, c, item);
        }
    }
    // Sized after filling, so the delegate's sizeHint, which adds the marks' width, leaves room
    // for text plus marks.
    m_grid->resizeColumnToContents(NameCol);
    m_count->setText(TodayList::countText(rows.size()));
}

qint64 TodayListPage::selectedCaseId() const
{
    const int row = m_grid->currentRow();
    // 0 when there is no current row (currentRow is -1) or the index lies outside m_rows; the menu
    // actions read 0 as nothing selected.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

QString TodayListPage::selectedNumber() const
{
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).csid : QString();
}

} // namespace usws

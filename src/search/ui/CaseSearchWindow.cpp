/*
 * Lets a user build a case search from checkbox-and-value rows, runs it, and shows the matching
 * cases in a grid that a CaseResultModel fills one page at a time. The current row's summary,
 * findings and picture thumbnails appear below the grid. Commands work on different scopes: the
 * current row (open, delete, release, upload, download, save to buffer), the whole last result
 * (Excel export, print) or all selected rows (batch export). m_where and m_order hold the last
 * successful search, so exports repeat that search and not the widgets as they are now. The two
 * longer folder copies, download and batch export, share one FileJobRunner behind a window-modal
 * progress dialog; m_progress, m_jobTitle and m_jobDone describe that single job until
 * fileJobEnded or stopFileJob releases them. When ports.criteriaFile is set, criteria are restored
 * from that INI file on open and written back after each successful search.
 */
#include "CaseSearchWindow.h"

#include "CaseResultModel.h"
#include "capture/buffer/FolderCopy.h"
#include "capture/buffer/PictureBuffer.h"
#include "cases/CaseFolderPaths.h"
#include "cases/Database.h"
#include "core/AppLog.h"
#include "search/CaseBatchExport.h"
#include "search/CaseFolderView.h"
#include "search/CaseImageTransfer.h"
#include "search/CaseListWorkbook.h"
#include "search/CaseRecordAdmin.h"
#include "search/CaseSearchService.h"
#include "shell/UserPrompt.h"
#include "users/ui/RightsGate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace usws {

namespace {

using Field = CaseSearchCriteria::Field;

// Used as the title of every prompt and as the log source for this window.
const QString kCaption = QStringLiteral("病案管理");
// First entry of the station combo; criteria() turns it into the whole allowed-room list instead
// of one room.
const QString kAllRooms = QStringLiteral("所有站点");

// Describes one criterion row: the CaseSearchCriteria field it fills, the checkbox caption as
// UTF-8 bytes (buildCriteria converts it with fromUtf8) and the fixed choices, if any.
struct FieldBox
{
    Field field;
    const char *caption;
    QStringList choices; // a drop-down when not empty
};

// The list order is the row order in the criteria grid. criteria() and setCriteria() read
// m_fieldChecks and m_fieldEdits for every index below FieldCount, so each Field needs an entry
// here.
QList<FieldBox> fieldBoxes()
{
    return {
        {Field::PatientId, "PatientID", {}},
        {Field::CaseNumber, "超 声 号:", {}},
        {Field::Name, "姓    名:", {}},
        {Field::Sex, "性    别:", {QStringLiteral("男"), QStringLiteral("女")}},
        {Field::Department, "送检科室: ", {}},
        {Field::Source,
         "病人来源: ",
         {QStringLiteral("门诊"), QStringLiteral("住院"), QStringLiteral("体检"), QStringLiteral("急诊")}},
        {Field::Bed, "床    号: ", {}},
        {Field::PatientNumber, "门/住 号: ", {}},
        {Field::BirthPermit, "准生证号", {}},
        {Field::CheckupNumber, "体检号", {}},
        {Field::Address, "地   址", {}},
        {Field::RequestDoctor, "申请医生: ", {}},
        {Field::ExamDoctor, "检查医生: ", {}},
        {Field::ReportDoctor, "报告医生: ", {}},
        {Field::ConsultDoctor, "会诊医生: ", {}},
        {Field::ExamPart, "检查部位", {}},
        {Field::ClinicalDiagnosis, "临床诊断: (模糊查询)", {}},
    };
}

// Reads the value from either kind of edit that buildCriteria creates. On an editable combo,
// currentText also returns text the user typed; any other widget type gives an empty string.
QString editText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return {};
}

// Inverse of editText. On the editable combos, setCurrentText fills the edit line even when the
// text is not one of the choices, so a stored free value comes back as it was.
void setEditText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentText(text);
}

// The caption also becomes the accessible name and the object name, so findChild can locate a
// command button by its visible text.
QPushButton *commandButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    b->setObjectName(caption);
    return b;
}

} // namespace

// The job runner is wired before build(). Stored criteria are applied after it, because
// setCriteria writes into widgets that build() creates.
CaseSearchWindow::CaseSearchWindow(Ports ports, QWidget *parent)
    : QDialog(parent)
    , m_ports(std::move(ports))
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("CaseSearchWindow"));
    m_job = new FileJobRunner(this);
    // Updates that arrive with no dialog open are dropped. An empty text keeps the label already
    // shown.
    connect(m_job, &FileJobRunner::progress, this, [this](int value, int maximum, const QString &text) {
        if (!m_progress)
            return;
        m_progress->setMaximum(maximum);
        m_progress->setValue(value);
        if (!text.isEmpty())
            m_progress->setLabelText(text);
    });
    // fileJobEnded closes the dialog and hands the cancel flag to the callback that the caller of
    // startFileJob stored.
    connect(m_job, &FileJobRunner::finished, this, &CaseSearchWindow::fileJobEnded);
    build();
    if (!m_ports.criteriaFile.isEmpty()) {
        QSettings stored(m_ports.criteriaFile, QSettings::IniFormat);
        setCriteria(CaseSearchCriteria::load(stored));
    }
}

// A running copy is cancelled through stopFileJob before the window's members are destroyed, and
// its completion callback is dropped.
CaseSearchWindow::~CaseSearchWindow()
{
    stopFileJob();
}

// Closing the window cancels a running copy the same way the destructor does; nothing is reported
// except the log line.
void CaseSearchWindow::closeEvent(QCloseEvent *event)
{
    stopFileJob();
    QDialog::closeEvent(event);
}

// Returns false, without storing `done`, when another job is running or the runner refuses to
// start. On success the dialog's maximum is `steps`. Auto reset and auto close are off, so the
// dialog stays open at its maximum until fileJobEnded deletes it. The 300 ms minimum duration
// means a job that ends sooner may never show the dialog at all.
bool CaseSearchWindow::startFileJob(const QString &title, const QString &label, int steps,
                                    FileJobRunner::Prepare prepare, std::function<void(bool cancelled)> done)
{
    if (refusedWhileCopying(title) || !m_job->start(steps, std::move(prepare)))
        return false;
    m_jobTitle = title;
    m_jobDone = std::move(done);
    m_progress = new QProgressDialog(label, QStringLiteral("取消"), 0, steps, this);
    m_progress->setWindowTitle(title);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumDuration(300);
    m_progress->setValue(0);
    // Cancel only asks the runner to stop; `done` still runs later from fileJobEnded, with the
    // cancel flag the runner reports.
    connect(m_progress, &QProgressDialog::canceled, m_job, &FileJobRunner::cancel);
    return true;
}

// Each command that would start a copy calls this first. It returns true and logs when a job is
// already running, and brings the running job's dialog to the front.
bool CaseSearchWindow::refusedWhileCopying(const QString &title)
{
    if (!m_job->isRunning())
        return false;
    // The progress window is modal, so this only comes from a caller that
    // does not go through it, or after a cancel while the last file still
    // ends: one copy at a time, never two.
    appLog(title, QStringLiteral("refused: %1 is still running").arg(m_jobTitle));
    if (m_progress)
        m_progress->raise();
    return true;
}

// The callback is moved out of m_jobDone before it runs. A callback that starts another job can
// then store its own m_jobDone without this one overwriting it or running twice.
void CaseSearchWindow::fileJobEnded(bool cancelled)
{
    delete m_progress;
    const std::function<void(bool)> done = std::exchange(m_jobDone, {});
    if (done)
        done(cancelled);
}

// Only acts while a job runs. m_jobDone is cleared after the runner has stopped, so no callback
// reaches a window that is closing.
void CaseSearchWindow::stopFileJob()
{
    if (!m_job || !m_job->isRunning())
        return;
    // The window is going away: nobody is left to tell, the log keeps it.
    appLog(m_jobTitle, QStringLiteral("cancelled: the window was closed"));
    m_job->cancelAndWait();
    m_jobDone = {};
    delete m_progress;
}

// Criteria sit on the left and results on the right. Stretch factor 1 on index 1 gives the results
// panel all the extra width.
void CaseSearchWindow::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(buildCriteria());
    split->addWidget(buildResults());
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    // Creates a button named after its caption, connects it to a slot of this window and returns
    // it so a caller can add a default flag or tooltip.
    const auto add = [&](const QString &caption, void (CaseSearchWindow::*slot)()) {
        QPushButton *b = commandButton(caption, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    // As the default button, the search runs when Enter is pressed in the dialog.
    add(QStringLiteral("查询"), &CaseSearchWindow::runSearch)->setDefault(true);
    add(QStringLiteral("打开"), &CaseSearchWindow::openSelected);
    add(QStringLiteral("删除"), &CaseSearchWindow::deleteSelected);
    add(QStringLiteral("导出到Excel"), &CaseSearchWindow::exportToExcel);
    add(QStringLiteral("打印报表"), &CaseSearchWindow::printReport);
    add(QStringLiteral("清除已保存条件"), &CaseSearchWindow::clearSavedCriteria);
    add(QStringLiteral("批量导出"), &CaseSearchWindow::batchExport)
        ->setToolTip(QStringLiteral("将选中病例的报告(PDF)和图像导出到一个文件夹"));
    buttons->addStretch();
    QPushButton *back = commandButton(QStringLiteral("返回"), this);
    // The back button rejects the dialog; only openSelected accepts it.
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    resize(1280, 800);
}

// Each FieldBox becomes a checkbox in column 0 and an edit in column 1. Both widgets are stored
// under int(field), which is the index criteria() and setCriteria() use. The age row goes right
// after Sex; conclusion, scan state, dates, positivity, station, follow-up, print state and
// join/order rows come after all field rows.
QWidget *CaseSearchWindow::buildCriteria()
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *grid = new QGridLayout(box);
    int row = 0;
    const QList<FieldBox> boxes = fieldBoxes();
    // `row` is captured by reference, so each call takes the next grid row. Captions are padded
    // with spaces, hence the trim before using them as accessible names.
    const auto addCheckRow = [&](QCheckBox *check, QWidget *edit) {
        check->setAccessibleName(check->text().trimmed());
        grid->addWidget(check, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    };
    for (const FieldBox &fb : boxes) {
        auto *check = new QCheckBox(QString::fromUtf8(fb.caption), box);
        QWidget *edit = nullptr;
        // Rows without choices get a line edit. Rows with choices get an editable combo, so a
        // value outside the list can still be typed.
        if (fb.choices.isEmpty()) {
            edit = new QLineEdit(box);
        } else {
            auto *combo = new QComboBox(box);
            combo->setEditable(true);
            combo->addItems(fb.choices);
            edit = combo;
        }
        // The edit's accessible name is the trimmed checkbox caption plus a suffix, which keeps it
        // distinct from the checkbox.
        edit->setAccessibleName(check->text().trimmed() + QStringLiteral("值"));
        m_fieldChecks[int(fb.field)] = check;
        m_fieldEdits[int(fb.field)] = edit;
        addCheckRow(check, edit);
        // Age has no Field value of its own, so its row is inserted here, directly after Sex, with
        // separate members.
        if (fb.field == Field::Sex) {
            m_ageCheck = new QCheckBox(QStringLiteral("年    龄: "), box);
            auto *ages = new QWidget(box);
            auto *h = new QHBoxLayout(ages);
            h->setContentsMargins(0, 0, 0, 0);
            m_ageFrom = new QSpinBox(ages);
            m_ageTo = new QSpinBox(ages);
            // Both bounds allow 0 to 200; the unit combo next to them decides what the numbers
            // mean.
            for (QSpinBox *s : {m_ageFrom, m_ageTo})
                s->setRange(0, 200);
            m_ageUnit = new QComboBox(ages);
            m_ageUnit->addItems({QStringLiteral("岁"), QStringLiteral("月"), QStringLiteral("天")});
            h->addWidget(m_ageFrom);
            h->addWidget(new QLabel(QStringLiteral("至"), ages));
            h->addWidget(m_ageTo);
            h->addWidget(m_ageUnit);
            addCheckRow(m_ageCheck, ages);
        }
    }
    m_conclusionCheck = new QCheckBox(QStringLiteral("诊断结论: (模糊查询)"), box);
    m_conclusion = new QLineEdit(box);
    m_conclusion->setPlaceholderText(QStringLiteral("多个词用空格分开"));
    addCheckRow(m_conclusionCheck, m_conclusion);
    m_scanCheck = new QCheckBox(QStringLiteral("申请单"), box);
    m_scanState = new QComboBox(box);
    m_scanState->addItems({QStringLiteral("已扫描"), QStringLiteral("未扫描")});
    m_scanState->setAccessibleName(QStringLiteral("扫描状态"));
    addCheckRow(m_scanCheck, m_scanState);
    m_dateCheck = new QCheckBox(QStringLiteral("检查日期: "), box);
    auto *dates = new QWidget(box);
    auto *dh = new QHBoxLayout(dates);
    dh->setContentsMargins(0, 0, 0, 0);
    // Both edits start on today, from 00:00:00 to 23:59:59. setCriteria replaces them only with
    // valid stored values.
    const QDate today = QDate::currentDate();
    m_dateFrom = new QDateTimeEdit(QDateTime(today, QTime(0, 0)), dates);
    m_dateTo = new QDateTimeEdit(QDateTime(today, QTime(23, 59, 59)), dates);
    for (QDateTimeEdit *e : {m_dateFrom, m_dateTo}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    dh->addWidget(m_dateFrom);
    dh->addWidget(m_dateTo);
    addCheckRow(m_dateCheck, dates);
    m_positivityCheck = new QCheckBox(QStringLiteral("阴/阳性: "), box);
    m_positivity = new QComboBox(box);
    m_positivity->addItems({QStringLiteral("阴性"), QStringLiteral("阳性")});
    addCheckRow(m_positivityCheck, m_positivity);

    // Items are the all-stations entry, then each allowed room once, then the station's own room
    // if it is not listed yet. For example, allowedRooms {A, B} with room C gives the items all,
    // A, B, C, with C selected. Without an own room, the all-stations entry is selected.
    m_station = new QComboBox(box);
    m_station->setAccessibleName(QStringLiteral("请选择要查询的不同站点"));
    m_station->setToolTip(QStringLiteral("请选择要查询的不同站点"));
    m_station->addItem(kAllRooms);
    for (const QString &r : m_ports.allowedRooms)
        if (m_station->findText(r) < 0)
            m_station->addItem(r);
    if (!m_ports.room.isEmpty() && m_station->findText(m_ports.room) < 0)
        m_station->addItem(m_ports.room);
    m_station->setCurrentText(m_ports.room.isEmpty() ? kAllRooms : m_ports.room);
    grid->addWidget(new QLabel(QStringLiteral("站点:"), box), row, 0);
    grid->addWidget(m_station, row++, 1);

    m_followUp = new QCheckBox(QStringLiteral("随访"), box);
    m_followUp->setAccessibleName(m_followUp->text());
    grid->addWidget(m_followUp, row++, 0);

    auto *printedRow = new QWidget(box);
    auto *ph = new QHBoxLayout(printedRow);
    ph->setContentsMargins(0, 0, 0, 0);
    m_printedCheck = new QCheckBox(QStringLiteral("打印状态"), printedRow);
    m_printed = new QRadioButton(QStringLiteral("已打印"), printedRow);
    m_unprinted = new QRadioButton(QStringLiteral("未打印"), printedRow);
    // The printed/unprinted choice only counts when m_printedCheck is ticked; criteria() otherwise
    // reports Printed::Any.
    m_printed->setChecked(true);
    ph->addWidget(m_printedCheck);
    ph->addWidget(m_printed);
    ph->addWidget(m_unprinted);
    grid->addWidget(printedRow, row++, 0, 1, 2);

    auto *joinRow = new QWidget(box);
    auto *jh = new QHBoxLayout(joinRow);
    jh->setContentsMargins(0, 0, 0, 0);
    // All four radio buttons share joinRow as parent, and radio buttons with the same parent would
    // otherwise exclude each other. The two button groups keep the and/or choice apart from the
    // ascending/descending choice.
    auto *joins = new QButtonGroup(joinRow);
    m_and = new QRadioButton(QStringLiteral("并且"), joinRow);
    m_or = new QRadioButton(QStringLiteral("或者"), joinRow);
    joins->addButton(m_and);
    joins->addButton(m_or);
    m_and->setChecked(true);
    auto *orders = new QButtonGroup(joinRow);
    m_asc = new QRadioButton(QStringLiteral("升序"), joinRow);
    m_desc = new QRadioButton(QStringLiteral("降序"), joinRow);
    orders->addButton(m_asc);
    orders->addButton(m_desc);
    m_asc->setChecked(true);
    for (QRadioButton *b : {m_and, m_or, m_asc, m_desc}) {
        b->setAccessibleName(b->text());
        jh->addWidget(b);
    }
    grid->addWidget(joinRow, row++, 0, 1, 2);
    // The stretch on the empty row after the last one keeps all criteria rows packed at the top.
    grid->setRowStretch(row, 1);
    return box;
}

QWidget *CaseSearchWindow::buildResults()
{
    auto *panel = new QWidget(this);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    m_model = new CaseResultModel(this);
    // Pages that fail while the grid scrolls arrive here and are both logged and shown; runSearch
    // reports a failed first page itself.
    connect(m_model, &CaseResultModel::pageFailed, this, [this](const QString &error) {
        appLog(kCaption, error);
        m_ports.prompt->warn(kCaption, error);
    });
    m_grid = new QTableView(panel);
    m_grid->setObjectName(QStringLiteral("CaseSearchGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows for "批量导出"; the other commands act on the current row.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &CaseSearchWindow::showContextMenu);
    // Moving the current row refreshes the summary, findings and thumbnails through showSelected.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &CaseSearchWindow::showSelected);
    connect(m_grid, &QTableView::doubleClicked, this, &CaseSearchWindow::openSelected);
    v->addWidget(m_grid, 3);

    auto *totals = new QHBoxLayout;
    m_count = new QLabel(panel);
    m_count->setObjectName(QStringLiteral("CountLabel"));
    m_money = new QLabel(panel);
    m_money->setObjectName(QStringLiteral("MoneyLabel"));
    totals->addWidget(m_count);
    totals->addStretch();
    totals->addWidget(m_money);
    v->addLayout(totals);

    auto *lower = new QSplitter(Qt::Horizontal, panel);
    m_summary = new QTextBrowser(lower);
    m_summary->setObjectName(QStringLiteral("CaseSummary"));
    m_pages = new QTabWidget(lower);
    m_findings = new QTextBrowser(m_pages);
    m_pictures = new QListWidget(m_pages);
    m_pictures->setViewMode(QListView::IconMode);
    m_pictures->setIconSize(QSize(160, 120));
    m_pictures->setResizeMode(QListView::Adjust);
    m_pages->addTab(m_findings, QStringLiteral("检查所见"));
    m_pages->addTab(m_pictures, QStringLiteral("检查图片"));
    // Double-clicking a thumbnail opens a separate label window at full size, deleted when closed.
    // The file path comes from the item's UserRole data.
    connect(m_pictures, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        auto *view = new QLabel;
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(QFileInfo(item->data(Qt::UserRole).toString()).fileName());
        view->setPixmap(QPixmap(item->data(Qt::UserRole).toString()));
        view->show();
    });
    lower->addWidget(m_summary);
    lower->addWidget(m_pages);
    lower->setStretchFactor(1, 2);
    v->addWidget(lower, 2);
    return panel;
}

// Snapshot of the widgets. scanned is true for the first combo entry. printed is tri-state: Any
// while its checkbox is clear, otherwise the chosen radio button. For rooms, the all-stations
// entry gives allowedRooms. A specific station is used only if it is the own room or an allowed
// one; otherwise rooms stays as default-constructed.
CaseSearchCriteria CaseSearchWindow::criteria() const
{
    CaseSearchCriteria c;
    for (int i = 0; i < CaseSearchCriteria::FieldCount; ++i)
        c.fields[i] = {m_fieldChecks[i]->isChecked(), editText(m_fieldEdits[i])};
    c.ageOn = m_ageCheck->isChecked();
    c.ageFrom = m_ageFrom->value();
    c.ageTo = m_ageTo->value();
    c.ageUnit = m_ageUnit->currentText();
    c.conclusionOn = m_conclusionCheck->isChecked();
    c.conclusionWords = m_conclusion->text();
    c.scanOn = m_scanCheck->isChecked();
    c.scanned = m_scanState->currentIndex() == 0;
    c.dateOn = m_dateCheck->isChecked();
    c.dateFrom = m_dateFrom->dateTime();
    c.dateTo = m_dateTo->dateTime();
    c.positivityOn = m_positivityCheck->isChecked();
    c.positivity = m_positivity->currentText();
    c.followUp = m_followUp->isChecked();
    c.printed = !m_printedCheck->isChecked() ? CaseSearchCriteria::Printed::Any
                                             : (m_printed->isChecked() ? CaseSearchCriteria::Printed::Printed
                                                                       : CaseSearchCriteria::Printed::Unprinted);
    c.join = m_or->isChecked() ? CaseSearchCriteria::Join::Or : CaseSearchCriteria::Join::And;
    c.order = m_desc->isChecked() ? CaseSearchCriteria::Order::Descending : CaseSearchCriteria::Order::Ascending;
    const QString station = m_station->currentText().trimmed();
    if (station == kAllRooms) {
        c.rooms = m_ports.allowedRooms;
        // A station without a list sees its own room.
        if (c.rooms.isEmpty() && !m_ports.room.isEmpty())
            c.rooms = QStringList{m_ports.room};
    } else if (!station.isEmpty() && (station == m_ports.room || m_ports.allowedRooms.contains(station))) {
        c.rooms = QStringList{station};
    }
    return c;
}

// Inverse of criteria(). When printed is Any, the checkbox is cleared and the printed radio button
// is still checked, so the next tick starts from printed.
void CaseSearchWindow::setCriteria(const CaseSearchCriteria &c)
{
    for (int i = 0; i < CaseSearchCriteria::FieldCount; ++i) {
        m_fieldChecks[i]->setChecked(c.fields[i].on);
        setEditText(m_fieldEdits[i], c.fields[i].value);
    }
    m_ageCheck->setChecked(c.ageOn);
    m_ageFrom->setValue(c.ageFrom);
    m_ageTo->setValue(c.ageTo);
    m_ageUnit->setCurrentText(c.ageUnit);
    m_conclusionCheck->setChecked(c.conclusionOn);
    m_conclusion->setText(c.conclusionWords);
    m_scanCheck->setChecked(c.scanOn);
    m_scanState->setCurrentIndex(c.scanned ? 0 : 1);
    m_dateCheck->setChecked(c.dateOn);
    if (c.dateFrom.isValid())
        m_dateFrom->setDateTime(c.dateFrom);
    if (c.dateTo.isValid())
        m_dateTo->setDateTime(c.dateTo);
    m_positivityCheck->setChecked(c.positivityOn);
    m_positivity->setCurrentText(c.positivity);
    m_followUp->setChecked(c.followUp);
    m_printedCheck->setChecked(c.printed != CaseSearchCriteria::Printed::Any);
    (c.printed == CaseSearchCriteria::Printed::Unprinted ? m_unprinted : m_printed)->setChecked(true);
    (c.join == CaseSearchCriteria::Join::Or ? m_or : m_and)->setChecked(true);
    (c.order == CaseSearchCriteria::Order::Descending ? m_desc : m_asc)->setChecked(true);
}

// The condition is built and the totals are queried before any state changes. A failure in either
// step leaves the previous m_where, m_order and grid as they were. Only after both succeed does
// the search become the current one that exports and printing use.
void CaseSearchWindow::runSearch()
{
    if (!m_ports.db) {
        m_ports.prompt->warn(kCaption, QStringLiteral("数据连接失败!"));
        return;
    }
    const CaseSearchCriteria c = criteria();
    const Result<CaseCondition> where = CaseQueryBuilder(m_ports.db->engine()).build(c);
    if (!where) {
        m_ports.prompt->warn(kCaption, where.error());
        return;
    }
    CaseSearchService service(*m_ports.db);
    const Result<CaseSearchTotals> totals = service.totals(where.value());
    if (!totals) {
        appLog(kCaption, totals.error());
        m_ports.prompt->warn(kCaption, QStringLiteral("查询失败: ") + totals.error());
        return;
    }
    // m_searched stays true from the first successful search on; exportToExcel and batchExport
    // depend on it.
    m_where = where.value();
    m_order = c.order;
    m_searched = true;
    // The page loader captures copies of the database pointer, condition and order. Later pages
    // follow this search even if the criteria widgets change before the grid scrolls.
    Database *db = m_ports.db;
    const CaseCondition condition = m_where;
    const auto order = m_order;
    QString error;
    const bool loaded = m_model->reset(
        [db, condition, order](qint64 after) -> Result<std::pair<QList<QVariantMap>, qint64>> {
            CaseSearchService s(*db);
            const Result<CaseSearchPage> p = s.page(condition, order, after);
            if (!p)
                return Result<std::pair<QList<QVariantMap>, qint64>>::failure(p.error());
            return std::make_pair(p.value().rows, p.value().nextAfterId);
        },
        &error);
    // A failed first page is reported, but the totals labels and the saved criteria are still
    // updated below.
    if (!loaded) {
        appLog(kCaption, error);
        m_ports.prompt->warn(kCaption, QStringLiteral("查询失败: ") + error);
    }
    m_count->setText(CaseSearchService::countText(totals.value().count));
    m_money->setText(CaseSearchService::moneyText(totals.value().money));
    // Criteria are saved only for a search whose condition built and whose totals query succeeded.
    if (!m_ports.criteriaFile.isEmpty()) {
        QSettings stored(m_ports.criteriaFile, QSettings::IniFormat);
        c.save(stored);
    }
    m_grid->resizeColumnsToContents();
    // With no rows, no current-row change arrives, so showSelected is called directly to clear the
    // old details.
    if (m_model->rowCount() > 0)
        selectRow(0);
    else
        showSelected();
}

// Setting the current index raises currentRowChanged, which fills the details; selectRow also
// marks the row as selected for selectedRows().
void CaseSearchWindow::selectRow(int row)
{
    m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->selectRow(row);
}

// Returns -1 without a current index; every command that works on one row checks this first.
int CaseSearchWindow::selectedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Returns 0 when no row is current; openSelected treats any id of 0 or less as no selection.
qint64 CaseSearchWindow::selectedId() const
{
    const int row = selectedRow();
    return row < 0 ? 0 : m_model->row(row).value(QStringLiteral("id")).toLongLong();
}

// Runs of doubled backslashes are halved until none remain. Four backslashes become two on the
// first pass and one on the second. The cleaned value is then resolved against the local and
// server image roots; if that fails, the result is an empty string, which callers treat as no
// folder.
QString CaseSearchWindow::selectedFolder(const QVariantMap &row) const
{
    QString stored = row.value(QStringLiteral("imagepath")).toString();
    // Old rows hold doubled backslashes.
    while (stored.contains(QStringLiteral("\\\\")))
        stored.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    const Result<QString> folder = resolveStoredPath(m_ports.localImageRoot, m_ports.serverImageRoot, stored);
    return folder ? folder.value() : QString();
}

// A missing or unresolved folder adds one placeholder item, and only when the row has a non-empty
// imagepath. That item has no UserRole path, so pictureCount does not count it. Otherwise the
// report pictures come first, then the captured ones.
void CaseSearchWindow::showSelected()
{
    m_pictures->clear();
    const int row = selectedRow();
    if (row < 0) {
        m_summary->clear();
        m_findings->clear();
        return;
    }
    const QVariantMap &r = m_model->row(row);
    m_summary->setPlainText(CaseFolderView::summary(r));
    m_findings->setPlainText(QStringLiteral("检查所见:\n") + r.value(QStringLiteral("jinchasuojian")).toString() +
                             QStringLiteral("\n\n诊断结论:\n") + r.value(QStringLiteral("jianchajielun")).toString());
    const QString folder = selectedFolder(r);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (!r.value(QStringLiteral("imagepath")).toString().trimmed().isEmpty())
            m_pictures->addItem(CaseFolderView::missingFolderText(
                folder.isEmpty() ? r.value(QStringLiteral("imagepath")).toString() : folder));
        return;
    }
    for (const QString &file : CaseFolderView::reportPictures(folder) + CaseFolderView::capturedPictures(folder)) {
        QPixmap thumb(file);
        // Each file is loaded in full and scaled to fit 160x120 with its aspect ratio kept; the
        // full path is stored in UserRole for the double-click viewer.
        auto *item = new QListWidgetItem(QIcon(thumb.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)),
                                         QFileInfo(file).fileName(), m_pictures);
        item->setData(Qt::UserRole, file);
    }
}

// Accessors that read back what the labels and panes currently show.
QString CaseSearchWindow::countText() const
{
    return m_count->text();
}

QString CaseSearchWindow::moneyText() const
{
    return m_money->text();
}

QString CaseSearchWindow::summaryText() const
{
    return m_summary->toPlainText();
}

// Counts only items that carry a file path, so the missing-folder placeholder does not count.
int CaseSearchWindow::pictureCount() const
{
    int n = 0;
    for (int i = 0; i < m_pictures->count(); ++i)
        if (!m_pictures->item(i)->data(Qt::UserRole).toString().isEmpty())
            ++n;
    return n;
}

// Delegates the check to the shared gate, with this window as the parent of any refusal message
// and kCaption as its title.
bool CaseSearchWindow::requireRight(Right right)
{
    return usws::requireRight(*m_ports.user, right, this, kCaption);
}

// The dialog is accepted only when an openCase port exists and returns true for the id.
void CaseSearchWindow::openSelected()
{
    const qint64 id = selectedId();
    if (id <= 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    if (m_ports.openCase && m_ports.openCase(id))
        accept();
}

// Order: a row must be current, the user needs DelRecord, then the deletion is confirmed. The row
// is copied because the prompts run before the model changes.
void CaseSearchWindow::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    if (!requireRight(Right::DelRecord))
        return;
    const QVariantMap r = m_model->row(row);
    if (!m_ports.prompt->askYesNo(kCaption, CaseRecordAdmin::deleteQuestion(r.value(QStringLiteral("name")).toString()),
                                  false))
        return;
    CaseRecordAdmin admin(*m_ports.db, m_ports.localImageRoot, m_ports.serverImageRoot);
    const CaseDeletion result = admin.deleteCase(r.value(QStringLiteral("id")).toLongLong(), *m_ports.user,
                                                 m_ports.room, QDateTime::currentDateTime());
    if (result.outcome != CaseDeletion::Outcome::Deleted) {
        m_ports.prompt->warn(kCaption, result.message);
        return;
    }
    // The row leaves the grid only on a Deleted outcome. A folder that could not be moved is
    // reported afterwards, because the record is already gone.
    m_model->removeRowAt(row);
    if (!result.folderProblem.isEmpty())
        m_ports.prompt->warn(kCaption,
                             QStringLiteral("病例已删除，但图像文件夹未能移到回收目录: ") + result.folderProblem);
}

// Needs SysSetup. No image roots are passed, since only the record's edit limit changes. A
// successful call that returns false is reported with the no-rows text.
void CaseSearchWindow::releaseSelected()
{
    const int row = selectedRow();
    if (row < 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    if (!requireRight(Right::SysSetup))
        return;
    const QString csid = m_model->row(row).value(QStringLiteral("csid")).toString();
    CaseRecordAdmin admin(*m_ports.db, {}, {});
    const Result<bool> done = admin.releaseEditLimit(csid, *m_ports.user, m_ports.room);
    if (!done) {
        m_ports.prompt->warn(kCaption, done.error());
        return;
    }
    m_ports.prompt->inform(kCaption,
                           done.value() ? CaseRecordAdmin::releasedText(csid) : CaseRecordAdmin::noRowsText());
}

// The image actions stay visible but disabled without a current row. The release action is added
// only for users with B_SysSetup. pos is in viewport coordinates, hence the mapping through the
// viewport.
void CaseSearchWindow::showContextMenu(const QPoint &pos)
{
    QMenu menu(this);
    const bool row = selectedRow() >= 0;
    menu.addAction(QStringLiteral("上传图像"), this, &CaseSearchWindow::uploadImages)->setEnabled(row);
    menu.addAction(QStringLiteral("下载图像"), this, &CaseSearchWindow::downloadImages)->setEnabled(row);
    menu.addAction(QStringLiteral("另存到缓冲区"), this, &CaseSearchWindow::saveToBuffer)->setEnabled(row);
    if (m_ports.user && m_ports.user->B_SysSetup()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("解除超过报告发布后,超过指定时间无法修改的限制!"), this,
                       &CaseSearchWindow::releaseSelected);
    }
    menu.exec(m_grid->viewport()->mapToGlobal(pos));
}

// Exports the whole last search, paged straight from the database and not from the grid. A chosen
// path without the .xlsx suffix gets it appended.
void CaseSearchWindow::exportToExcel()
{
    if (!requireRight(Right::InAndOut))
        return;
    if (!m_searched) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    QString path = m_ports.saveFileName
                       ? m_ports.saveFileName(QStringLiteral("导出到Excel"), QStringLiteral("Excel文件(*.xlsx)"),
                                              QStringLiteral("病案管理.xlsx"))
                       : QString();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QList<CaseListWorkbook::Column> columns;
    for (const CaseResultModel::Column &c : CaseResultModel::gridColumns())
        columns << CaseListWorkbook::Column{c.key, c.caption};
    // The age-unit column goes in at position 4, right after the first four grid columns;
    // QList::insert needs the grid to have at least four columns.
    columns.insert(4, CaseListWorkbook::Column{QStringLiteral("ageunit"), QStringLiteral("年龄单位")});
    QProgressDialog progress(QStringLiteral("正在导出..."), QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("导出到Excel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    CaseSearchService service(*m_ports.db);
    qint64 after = 0;
    bool done = false;
    // Each call reads up to 1000 rows after `after`. For example, a page whose nextAfterId is 5321
    // makes the next call start after 5321. A nextAfterId of 0 sets `done`, and the following call
    // returns an empty list.
    const CaseListWorkbook::Source source = [&]() -> Result<QList<QVariantMap>> {
        if (done)
            return QList<QVariantMap>{};
        const Result<CaseSearchPage> p = service.page(m_where, m_order, after, 1000);
        if (!p)
            return Result<QList<QVariantMap>>::failure(p.error());
        after = p.value().nextAfterId;
        done = after == 0;
        return p.value().rows;
    };
    const Status s = CaseListWorkbook::write(path, columns, source, [&](qint64 written) {
        // The label is updated and events are processed only every 200 rows. A cancel click is
        // therefore noticed at those points, although wasCanceled is checked for every row.
        if (written % 200 == 0) {
            progress.setLabelText(QStringLiteral("已导出 %1 条").arg(written));
            QApplication::processEvents();
        }
        return !progress.wasCanceled();
    });
    // reset() hides the progress dialog before any result prompt appears.
    progress.reset();
    if (!s) {
        appLog(kCaption, QStringLiteral("导出到Excel: ") + s.error());
        m_ports.prompt->warn(kCaption, s.error());
        return;
    }
    m_ports.prompt->inform(kCaption, QStringLiteral("已导出到 ") + path);
}

// Fetches every remaining page into the model before copying its rows, so the report covers the
// whole result and not only the rows scrolled into view.
void CaseSearchWindow::printReport()
{
    if (!m_searched || m_model->rowCount() == 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    // Every row of the result, not only those scrolled into the grid.
    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
    QList<QVariantMap> rows;
    rows.reserve(m_model->loadedRows());
    for (int r = 0; r < m_model->loadedRows(); ++r)
        rows << m_model->row(r);
    if (m_ports.printList)
        m_ports.printList(rows);
}

// Returns the selected rows in ascending order. With no selection, it falls back to the current
// row, so a single clicked row still counts.
QList<int> CaseSearchWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && selectedRow() >= 0)
        rows << selectedRow();
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

// Builds a transfer helper from the local image root, server image root and server mount that the
// ports supply.
CaseImageTransfer transferFor(const CaseSearchWindow::Ports &p)
{
    return CaseImageTransfer({p.localImageRoot, p.serverImageRoot, p.serverMount});
}

} // namespace

// Only sends an upload request built from the case id and imagepath; it does not wait for any
// upload. Without a sendTransferRequest port, this is reported as a failure.
void CaseSearchWindow::uploadImages()
{
    const int row = selectedRow();
    if (row < 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    const QVariantMap &r = m_model->row(row);
    const Result<QString> request = transferFor(m_ports).uploadRequest(r.value(QStringLiteral("id")).toLongLong(),
                                                                       r.value(QStringLiteral("imagepath")).toString());
    const Status sent = !request                      ? Status::failure(request.error())
                        : m_ports.sendTransferRequest ? m_ports.sendTransferRequest(request.value())
                                                      : Status::failure(QStringLiteral("文件传输模块未启用"));
    if (!sent) {
        appLog(QStringLiteral("上传图像"),
               r.value(QStringLiteral("csid")).toString() + QStringLiteral(": ") + sent.error());
        m_ports.prompt->warn(kCaption, QStringLiteral("上传图像请求未能发送: ") + sent.error());
        return;
    }
    m_ports.prompt->inform(kCaption, QStringLiteral("已发送上传图像请求。"));
}

// Up to three download paths, in this order: a request to the image service (always tried; a
// failure is only logged here), an FTP queue entry when useFtpDownload is set, and a share copy on
// the worker when useUncDownload is set. The local folder must resolve first.
void CaseSearchWindow::downloadImages()
{
    const int row = selectedRow();
    if (row < 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    // Checked before anything is sent, so a refused download does not leave a request or FTP job
    // behind.
    if (refusedWhileCopying(QStringLiteral("下载图像")))
        return;
    const QVariantMap r = m_model->row(row);
    const QString csid = r.value(QStringLiteral("csid")).toString();
    const QString imagepath = r.value(QStringLiteral("imagepath")).toString();
    const CaseImageTransfer transfer = transferFor(m_ports);
    const Result<QString> local = transfer.localFolder(imagepath);
    if (!local) {
        appLog(QStringLiteral("下载图像"), csid + QStringLiteral(": ") + local.error());
        m_ports.prompt->warn(kCaption, local.error());
        return;
    }
    // The image service copies in the background; the share copy below
    // does not wait for it.
    const Result<QString> request = transfer.downloadRequest(imagepath);
    const Status sent = !request                      ? Status::failure(request.error())
                        : m_ports.sendTransferRequest ? m_ports.sendTransferRequest(request.value())
                                                      : Status::failure(QStringLiteral("文件传输模块未启用"));
    if (!sent)
        appLog(QStringLiteral("下载图像"), csid + QStringLiteral(": ") + sent.error());
    if (m_ports.useFtpDownload) {
        const Result<QString> sub = transfer.subPath(imagepath);
        const Status queued =
            !sub ? Status::failure(sub.error())
            : m_ports.queueFtpDownload
                ? m_ports.queueFtpDownload(csid, QString(sub.value()).replace(QLatin1Char('\\'), QLatin1Char('/')),
                                           local.value())
                : Status::failure(QStringLiteral("Ftp下载未启用"));
        if (!queued) {
            appLog(QStringLiteral("下载图像"), csid + QStringLiteral(": ") + queued.error());
            // An FTP failure is shown only if no share copy follows; otherwise it is logged.
            if (!m_ports.useUncDownload)
                m_ports.prompt->warn(kCaption, QStringLiteral("Ftp下载图像未能开始: ") + queued.error());
        }
    }
    // Without the share copy, the method ends here. A failed request is shown only when FTP was
    // not used either, so one warning at most appears.
    if (!m_ports.useUncDownload) {
        if (!m_ports.useFtpDownload && !sent)
            m_ports.prompt->warn(kCaption, QStringLiteral("下载图像请求未能发送: ") + sent.error());
        return;
    }
    const Result<QString> server = transfer.serverFolder(imagepath);
    if (!server) {
        appLog(QStringLiteral("下载图像"), csid + QStringLiteral(": ") + server.error());
        m_ports.prompt->warn(kCaption, server.error());
        return;
    }
    // The share is read on the worker: one stalled file must not hold the window.
    struct Download
    {
        bool folderMissing = false;
        FolderCopy::CopyOutcome copied;
    };
    const auto state = std::make_shared<Download>();
    const QString from = server.value();
    const QString to = local.value();
    // Runs on the worker. A missing server folder only sets a flag. Otherwise only files absent
    // from the local folder are copied, cancel is polled between files and progress is reported as
    // done/total.
    const FileJobRunner::Work work = [state, from, to, copy = m_ports.copyFile](FileJobControl &control) {
        if (!QFileInfo(from).isDir()) {
            state->folderMissing = true;
            return;
        }
        state->copied = FolderCopy::copyMissing(
            from, to, [&control] { return control.cancelled(); },
            [&control](int done, int total) { control.progress(done, total); }, copy);
    };
    // A single step; the prepare function returns the same work for step 0.
    startFileJob(
        QStringLiteral("下载图像"), QStringLiteral("正在下载图像.....，请稍候......"), 1, [work](int) { return work; },
        [this, state, csid, from, to](bool cancelled) {
            if (state->folderMissing) {
                m_ports.prompt->warn(kCaption, CaseFolderView::missingFolderText(from));
                return;
            }
            const FolderCopy::CopyOutcome &out = state->copied;
            // The download counts as cancelled only if the runner reports a cancel and the copy
            // itself stopped early. A cancel that arrives after the last file counts as complete.
            cancelled = cancelled && out.cancelled;
            appLog(QStringLiteral("下载图像"), QStringLiteral("%1: %2 -> %3, %4/%5%6")
                                                   .arg(csid, from, to)
                                                   .arg(out.copied)
                                                   .arg(out.total)
                                                   .arg(cancelled ? QStringLiteral(" cancelled") : QString()));
            // Refreshes the details of whichever row is current now, so new files show as
            // thumbnails.
            showSelected();
            if (!out.problems.isEmpty())
                m_ports.prompt->warn(kCaption,
                                     QStringLiteral("部分图像未能下载:\n") + out.problems.join(QLatin1Char('\n')));
            else if (cancelled)
                m_ports.prompt->inform(kCaption, QStringLiteral("已取消下载, 已下载 %1 个文件。").arg(out.copied));
            else
                m_ports.prompt->inform(kCaption, QStringLiteral("已下载 %1 个文件。").arg(out.copied));
        });
}

// Copies the stills of the current row's folder into the buffer folder and logs how many were
// copied. It then asks whether to show the buffer, and opens it only if the user agrees and a
// showBuffer port exists.
void CaseSearchWindow::saveToBuffer()
{
    const int row = selectedRow();
    if (row < 0) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    const QString folder = selectedFolder(m_model->row(row));
    const Result<int> copied = PictureBuffer(m_ports.bufferFolder).addStills(folder, QDateTime::currentDateTime());
    if (!copied) {
        appLog(QStringLiteral("另存到缓冲区"), copied.error());
        m_ports.prompt->warn(kCaption, copied.error());
        return;
    }
    appLog(QStringLiteral("另存到缓冲区"),
           QStringLiteral("%1 -> %2: %3").arg(folder, m_ports.bufferFolder).arg(copied.value()));
    if (m_ports.prompt->askYesNo(PictureBuffer::copiedCaption(), PictureBuffer::copiedQuestion(), true) &&
        m_ports.showBuffer)
        m_ports.showBuffer();
}

// Order of checks: InAndOut right, a previous search with rows selected, no running copy, then a
// target folder. The chosen rows are copied out of the model first, so later grid changes do not
// affect the export.
void CaseSearchWindow::batchExport()
{
    if (!requireRight(Right::InAndOut))
        return;
    const QList<int> rows = selectedRows();
    if (!m_searched || rows.isEmpty()) {
        m_ports.prompt->inform(kCaption, CaseRecordAdmin::noRowsText());
        return;
    }
    if (refusedWhileCopying(QStringLiteral("批量导出")))
        return;
    const QString target = m_ports.chooseFolder ? m_ports.chooseFolder(QStringLiteral("批量导出")) : QString();
    if (target.isEmpty())
        return;
    struct Export
    {
        int cases = 0;
        int files = 0;
        QStringList problems;
    };
    const auto state = std::make_shared<Export>();
    const CaseBatchExport exporter(target, m_ports.buildReport);
    QList<QVariantMap> chosen;
    for (int row : rows)
        chosen << m_model->row(row);
    const int count = int(chosen.size());
    // Each case is laid out here, where the database is, and its files are
    // written on the worker while the window goes on.
    const FileJobRunner::Prepare prepare = [this, state, exporter, chosen, count](int i) -> FileJobRunner::Work {
        const QVariantMap &r = chosen.at(i);
        if (m_progress) {
            m_progress->setValue(i);
            m_progress->setLabelText(QStringLiteral("正在导出 %1 (%2/%3)")
                                         .arg(r.value(QStringLiteral("csid")).toString())
                                         .arg(i + 1)
                                         .arg(count));
        }
        // layOut may return no report at all; writeCase receives the optional as it is.
        const std::optional<Result<RenderedReport>> report = exporter.layOut(r);
        return
            [state, exporter, r, folder = selectedFolder(r), report, copy = m_ports.copyFile](FileJobControl &control) {
                const CaseBatchExport::CaseOutcome out = exporter.writeCase(
                    r, folder, report, [&control] { return control.cancelled(); }, copy);
                state->files += int(out.written.size());
                state->problems += out.problems;
                // Files and problems are always added, but a case counts only if its write was not
                // cancelled.
                if (!out.cancelled)
                    ++state->cases;
            };
    };
    startFileJob(QStringLiteral("批量导出"), QStringLiteral("正在导出..."), count, prepare,
                 [this, state, target](bool stopped) {
                     const QStringList &problems = state->problems;
                     appLog(QStringLiteral("批量导出"),
                            CaseBatchExport::doneText(state->cases, state->files, target) +
                                (problems.isEmpty() ? QString()
                                                    : QStringLiteral("\r\n") + problems.join(QStringLiteral("\r\n"))));
                     QString text = CaseBatchExport::doneText(state->cases, state->files, target);
                     if (stopped)
                         text = QStringLiteral("已取消。") + text;
                     if (!problems.isEmpty()) {
                         m_ports.prompt->warn(kCaption, text + QStringLiteral("\n未能导出:\n") +
                                                            problems.join(QLatin1Char('\n')));
                         return;
                     }
                     m_ports.prompt->inform(kCaption, text);
                 });
}

// Does nothing without a criteria file. Otherwise it clears the stored criteria and loads a
// default-constructed CaseSearchCriteria into the widgets. setCriteria leaves the date edits as
// they are when the default dates are invalid.
void CaseSearchWindow::clearSavedCriteria()
{
    if (m_ports.criteriaFile.isEmpty())
        return;
    QSettings stored(m_ports.criteriaFile, QSettings::IniFormat);
    CaseSearchCriteria::clear(stored);
    CaseSearchCriteria fresh;
    setCriteria(fresh);
}

} // namespace usws

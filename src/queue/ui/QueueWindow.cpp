/*
 * Shows the station room's queue entries in one top-level window and runs calls and entry commands
 * on them. currentFilter turns the selector, the "不限" box and the options into a ListFilter.
 * refreshAll loads the three waiting lists through QueueCalling and the taken-in list through
 * QueueStore into QueueListModels, each behind a sort proxy. A click on a row sets m_selected;
 * calls, arrival and the menu commands act on that entry and then refresh. Check boxes and layout
 * are saved to ConfigStore, and m_restoring stops saving while code sets widgets. Four timers
 * handle the call lock, automatic refresh, link-status polling and docking at the left edge.
 */
#include "QueueWindow.h"

#include "QueueDialogs.h"
#include "QueueListModel.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "queue/AllowedQueues.h"
#include "queue/CallAnnouncer.h"
#include "queue/QueueSettings.h"
#include "shell/UserPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace usws {

using namespace queuekeys;

namespace {

// Used both as the check box caption and as the selector entry meaning every queue, so one value
// must serve both.
const QString kAnyQueue = QStringLiteral("不限");
const QString kTitle = QStringLiteral("工作列表");

// Positions in m_models (0–3, four models) and m_views (0–4). The emergency panel reuses the
// Emergency model, so it has a view but no model of its own.
enum ListIndex { Normal = 0, Emergency = 1, Appointment = 2, TakenIn = 3, EmergencyPanel = 4 };

// Chooses the exam text shown for an entry. Blank or whitespace-only items fall back to the exam
// part; otherwise each '|' becomes '◆', so "腹部|盆腔" shows as "腹部◆盆腔". Each step is logged.
QString itemsForDisplay(const QString &items, const QString &examPart)
{
    appLog(QStringLiteral("工作列表-检查部位hint"), QStringLiteral("[items字段值]=") + items);
    if (items.trimmed().isEmpty()) {
        appLog(QStringLiteral("工作列表-检查部位hint"),
               QStringLiteral("[从Items字段取出的值为空，取\"检查部位字段的值\"]=") + examPart);
        return examPart;
    }
    QString shown = items;
    shown.replace(QLatin1Char('|'), QStringLiteral("◆"));
    appLog(QStringLiteral("工作列表-检查部位hint"), QStringLiteral("[替换|为◆值]=") + shown);
    return shown;
}

} // namespace

QueueWindow::QueueWindow(QueueStore &store, QueueCalling &calling, CallAnnouncer &announcer, ConfigStore &params,
                         UserPrompt &prompt, QueueDialogs &dialogs, const QString &stationName, int examPartWidth,
                         QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_store(store)
    , m_calling(calling)
    , m_announcer(announcer)
    , m_params(params)
    , m_prompt(prompt)
    , m_dialogs(dialogs)
    , m_station(stationName)
    , m_examPartWidth(examPartWidth)
{
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("QueueWindow"));
    buildUi();

    // The room is looked up once, when the window is made.
    const Result<QueueRoom> room = m_store.roomOfStation(m_station);
    // On a failed lookup QueueCalling keeps whatever room it already had, and the error is only
    // logged. Every later filter and command reads its room ids from there.
    if (room)
        m_calling.setRoom(room.value());
    else
        appLog(kTitle, room.error());
    // -1 stands for "no public room" when the lookup fails, and it is passed on unchanged in each
    // ListFilter.
    m_publicRoomId = m_store.publicRoomId().valueOr(-1);
    findChild<QLabel *>(QStringLiteral("L_Site"))->setText(m_station);
    findChild<QLabel *>(QStringLiteral("L_Room"))->setText(m_calling.room().roomName);
    fillSelector();

    // Single-shot: one lock period per call. On timeout all three call buttons are enabled again
    // and the lists reloaded. The interval is read only here, so a changed LockSeconds applies to
    // windows made later.
    m_lockTimer = new QTimer(this);
    m_lockTimer->setSingleShot(true);
    m_lockTimer->setInterval(clampedSeconds(LockSeconds) * 1000);
    connect(m_lockTimer, &QTimer::timeout, this, [this] {
        unlockCalls();
        refreshAll();
    });
    m_autoRefreshTimer = new QTimer(this);
    connect(m_autoRefreshTimer, &QTimer::timeout, this, &QueueWindow::refreshAll);
    // Polls the announcer's connection each second while the window is shown, so the link button
    // follows drops and reconnects.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, &QueueWindow::updateLinkButton);
    // Runs only while docking is pending; it checks every 100 ms whether the pointer has left so
    // the window can slide off screen.
    m_dockTimer = new QTimer(this);
    m_dockTimer->setInterval(100);
    connect(m_dockTimer, &QTimer::timeout, this, &QueueWindow::dockTick);
    // Automatic refresh runs from the start of the program when it is on,
    // shown or not.
    m_autoRefreshTimer->setInterval(clampedSeconds(AutoRefreshSeconds) * 1000);
    if (storedBool(m_params, AutoRefresh))
        m_autoRefreshTimer->start();
}

QueueWindow::~QueueWindow() = default;

// Returns a positive number of seconds for a timer. A stored 0 or negative value falls back to the
// catalogue default: with a default text of "30", a stored 0 gives 30 s and a log line.
int QueueWindow::clampedSeconds(SettingRef ref)
{
    const int value = storedInt(m_params, ref);
    if (value > 0)
        return value;
    // A Qt timer of 0 would fire without pause: the catalogue's default is used.
    const int fallback = findSetting(ref)->defaultText.toInt();
    appLog(kTitle, QStringLiteral("%1=%2 is not a period, %3 s used").arg(ref.keyName()).arg(value).arg(fallback));
    return fallback;
}

// The caption doubles as object name and accessible name, so findChild and accessibility tools
// find each button by its visible text.
QToolButton *QueueWindow::toolButton(const QString &caption)
{
    auto *b = new QToolButton(this);
    b->setText(caption);
    b->setObjectName(caption);
    b->setAccessibleName(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Builds one list view over a sort proxy. Rows are always mapped back to the source model before
// reading a table value, because the proxy's sorting reorders rows. takenIn selects the behaviour
// of clicks and of the context menu.
QTableView *QueueWindow::makeList(QueueListModel *model, bool takenIn)
{
    auto *proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setSortRole(Qt::EditRole);
    auto *view = new QTableView(this);
    view->setModel(proxy);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->setMouseTracking(true);
    // The viewport filter feeds the mouse-move hints in eventFilter; mouse tracking makes moves
    // arrive without a pressed button.
    view->viewport()->installEventFilter(this);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, view](int section) { sortBy(view, section); });
    connect(view, &QTableView::clicked, this, [this, view, takenIn](const QModelIndex &index) {
        const QModelIndex source = qobject_cast<QSortFilterProxyModel *>(view->model())->mapToSource(index);
        const QueueTable &t = modelOf(view)->table();
        const qint64 id = t.value(source.row(), QStringLiteral("zdlid")).toLongLong();
        // A taken-in row sets only m_takenInSelected and shows its raw items text. The
        // waiting-list selection stays as it was, so commands on waiting entries are unaffected.
        if (takenIn) {
            m_takenInSelected = id;
            m_items->setPlainText(t.value(source.row(), QStringLiteral("items")).toString());
            return;
        }
        selectEntry(id);
    });
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, takenIn](const QPoint &pos) {
        // The taken-in menu holds only "重新排队". A click on empty space keeps the previous taken-in
        // selection, so the requeue then applies to that entry.
        if (takenIn) {
            const QModelIndex index = view->indexAt(pos);
            if (index.isValid()) {
                const QModelIndex source = qobject_cast<QSortFilterProxyModel *>(view->model())->mapToSource(index);
                m_takenInSelected = modelOf(view)->table().value(source.row(), QStringLiteral("zdlid")).toLongLong();
            }
            QMenu menu(this);
            connect(menu.addAction(QStringLiteral("重新排队")), &QAction::triggered, this,
                    &QueueWindow::requeueTakenIn);
            menu.exec(view->viewport()->mapToGlobal(pos));
            return;
        }
        // The entry under the context menu is the current row of the list.
        const QModelIndex index = view->indexAt(pos).isValid() ? view->indexAt(pos) : view->currentIndex();
        if (index.isValid()) {
            const QModelIndex source = qobject_cast<QSortFilterProxyModel *>(view->model())->mapToSource(index);
            view->selectRow(index.row());
            selectEntry(modelOf(view)->table().value(source.row(), QStringLiteral("zdlid")).toLongLong());
        } else {
            m_selected = -1;
        }
        // The two call entries of the menu follow the enabled state of "顺呼": a full lock after a
        // call disables them, while the lock after a repeat, which leaves "顺呼" enabled, does not.
        const bool callsOpen = m_callNext->isEnabled();
        for (QAction *a : m_listMenu->actions())
            if (a->text() == QStringLiteral("呼叫指定病人") || a->text() == QStringLiteral("重复呼叫"))
                a->setEnabled(callsOpen);
        m_listMenu->exec(view->viewport()->mapToGlobal(pos));
    });
    return view;
}

void QueueWindow::buildUi()
{
    // Fills all four models (Normal to TakenIn). The views made below all point into this array.
    for (QueueListModel *&m : m_models)
        m = new QueueListModel(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    // Header: station, room, queue selector.
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("  当前站点:"), this));
    auto *site = new QLabel(this);
    site->setObjectName(QStringLiteral("L_Site"));
    header->addWidget(site);
    header->addWidget(new QLabel(QStringLiteral("  当前诊室:"), this));
    auto *roomLabel = new QLabel(this);
    roomLabel->setObjectName(QStringLiteral("L_Room"));
    header->addWidget(roomLabel);
    // The label gets a filter because a double-click on it switches the selector on and off (see
    // eventFilter). The selector starts disabled.
    m_selectorLabel = new QLabel(QStringLiteral("  叫号队列:"), this);
    m_selectorLabel->installEventFilter(this);
    header->addWidget(m_selectorLabel);
    m_selector = new QComboBox(this);
    m_selector->setObjectName(QStringLiteral("叫号队列"));
    m_selector->setEditable(true);
    m_selector->setEnabled(false);
    m_selector->setMinimumContentsLength(10);
    header->addWidget(m_selector);
    m_anyQueue = new QCheckBox(kAnyQueue, this);
    m_anyQueue->setObjectName(kAnyQueue);
    header->addWidget(m_anyQueue);
    auto *allowed = new QPushButton(QStringLiteral("队列设置"), this);
    allowed->setObjectName(QStringLiteral("队列设置"));
    header->addWidget(allowed);
    header->addStretch();
    root->addLayout(header);
    // Each change of the selector text saves the whole layout, unless the code itself is setting
    // widgets (m_restoring).
    connect(m_selector, &QComboBox::currentTextChanged, this, [this] {
        if (!m_restoring)
            saveLayout();
    });
    // Turning "不限" on shows "不限" in the selector; turning it off rebuilds the list of queue names.
    // In both cases the flag is saved first.
    connect(m_anyQueue, &QCheckBox::toggled, this, [this](bool on) {
        if (m_restoring)
            return;
        saveFlag(AnyQueue, on);
        if (on)
            m_selector->setCurrentText(kAnyQueue);
        else
            fillSelector();
    });
    // The button does nothing when the owner has set no allowedQueues hook.
    connect(allowed, &QPushButton::clicked, this, [this] {
        if (m_hooks.allowedQueues)
            m_hooks.allowedQueues();
    });

    // Tool bar.
    auto *bar = new QHBoxLayout;
    m_callChosen = toolButton(QStringLiteral("呼叫指定病人"));
    m_repeat = toolButton(QStringLiteral("重复呼叫"));
    auto *refresh = toolButton(QStringLiteral("刷新"));
    m_busy = toolButton(QStringLiteral("置\"忙\""));
    m_idle = toolButton(QStringLiteral("置\"闲\""));
    m_busy->setCheckable(true);
    m_idle->setCheckable(true);
    auto *options = toolButton(QStringLiteral("选项"));
    options->setCheckable(true);
    options->setChecked(true);
    m_callNext = toolButton(QStringLiteral("顺呼"));
    m_arrive = toolButton(QStringLiteral("呼叫到达"));
    m_arrive->setPopupMode(QToolButton::InstantPopup);
    auto *arriveMenu = new QMenu(m_arrive);
    // One menu entry per arrival action; each passes its own action on to arrive().
    for (ArrivalAction a : {ArrivalAction::CaptureAndReport, ArrivalAction::CaptureOnly, ArrivalAction::ReportOnly}) {
        QAction *act = arriveMenu->addAction(arrivalActionCaption(a));
        act->setObjectName(arrivalActionCaption(a));
        connect(act, &QAction::triggered, this, [this, a] { arrive(a); });
    }
    m_arrive->setMenu(arriveMenu);
    auto *quit = toolButton(QStringLiteral("退出"));
    for (QToolButton *b : {m_callChosen, m_repeat, refresh, m_busy, m_idle, options, m_callNext, m_arrive, quit})
        bar->addWidget(b);
    bar->addStretch();
    root->addLayout(bar);
    connect(m_callChosen, &QToolButton::clicked, this, &QueueWindow::callChosen);
    connect(m_repeat, &QToolButton::clicked, this, &QueueWindow::repeatCall);
    connect(refresh, &QToolButton::clicked, this, &QueueWindow::refreshAll);
    // Both buttons are checkable, but refreshAll sets their checked state from the stored room
    // status, which overrides the click.
    connect(m_busy, &QToolButton::clicked, this, [this] { setRoomStatus(true); });
    connect(m_idle, &QToolButton::clicked, this, [this] { setRoomStatus(false); });
    connect(m_callNext, &QToolButton::clicked, this, &QueueWindow::callNext);
    connect(quit, &QToolButton::clicked, this, &QWidget::close);

    // Options.
    m_options = new QWidget(this);
    auto *opt = new QHBoxLayout(m_options);
    opt->setContentsMargins(0, 0, 0, 0);
    m_noScreen = new QCheckBox(QStringLiteral("不发送到屏幕"), m_options);
    m_onlyThisRoom = new QCheckBox(QStringLiteral("仅显示  本诊室  的排队病人"), m_options);
    m_appointmentFilter = new QComboBox(m_options);
    m_appointmentFilter->setObjectName(QStringLiteral("预约检索条件"));
    m_appointmentFilter->addItems(
        {QStringLiteral("全部预约"), QStringLiteral("预约时间未到"), QStringLiteral("预约时间已到")});
    for (QCheckBox *c : {m_noScreen, m_onlyThisRoom}) {
        c->setObjectName(c->text());
        opt->addWidget(c);
    }
    opt->addWidget(new QLabel(QStringLiteral("预约检索条件"), m_options));
    opt->addWidget(m_appointmentFilter);
    opt->addStretch();
    root->addWidget(m_options);
    // The options row is shown or hidden together with the checked state of "选项", which starts
    // checked.
    connect(options, &QToolButton::toggled, m_options, &QWidget::setVisible);
    // The filter's index (0–2) is saved directly; showEvent clamps it back into that range when
    // reading.
    connect(m_appointmentFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_restoring)
            return;
        m_params.writeInteger(AppointmentFilter.sectionName(), AppointmentFilter.keyName(), index);
        m_params.save();
    });

    // Counts.
    auto *counts = new QHBoxLayout;
    const QString countNames[3] = {QStringLiteral("正常候诊队列状态"), QStringLiteral("急诊队列状态"),
                                   QStringLiteral("预约队列状态")};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(countNames[i], this);
        m_counts[i] = new QLabel(QStringLiteral("0"), this);
        m_counts[i]->setObjectName(countNames[i]);
        for (QLabel *l : {label, m_counts[i]}) {
            l->installEventFilter(this);
            // Both the caption and the number carry the tab index, so a press on either switches
            // to that list's tab (see eventFilter).
            l->setProperty("tabIndex", i);
        }
        counts->addWidget(label);
        counts->addWidget(m_counts[i]);
    }
    counts->addStretch();
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("queueProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: red;"));
    counts->addWidget(m_problem);
    root->addLayout(counts);

    // Lists.
    m_mainSplitter = new QSplitter(Qt::Vertical, this);
    m_tabs = new QTabWidget(m_mainSplitter);
    const QString tabNames[3] = {QStringLiteral("正常排队"), QStringLiteral("急诊队列"), QStringLiteral("预约队列")};
    for (int i = 0; i < 3; ++i) {
        m_views[i] = makeList(m_models[i], false);
        m_views[i]->setObjectName(tabNames[i]);
        m_tabs->addTab(m_views[i], tabNames[i]);
    }
    // The lower splitter holds the emergency panel above the taken-in list. It starts at {0, 200},
    // which keeps the panel collapsed until showLists finds emergency entries.
    m_lowerSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    auto *emergencyPanel = new QWidget(m_lowerSplitter);
    auto *ep = new QVBoxLayout(emergencyPanel);
    ep->setContentsMargins(0, 0, 0, 0);
    auto *alarm = new QLabel(QStringLiteral("发现急诊病人，请尽快处理"), emergencyPanel);
    alarm->setStyleSheet(QStringLiteral("background: red; color: white; font-weight: bold;"));
    ep->addWidget(alarm);
    // A second view on the Emergency model, so an emergency entry also shows in the panel whatever
    // tab is open.
    m_views[EmergencyPanel] = makeList(m_models[Emergency], false);
    m_views[EmergencyPanel]->setObjectName(QStringLiteral("急诊病人"));
    ep->addWidget(m_views[EmergencyPanel]);
    auto *takenPanel = new QWidget(m_lowerSplitter);
    auto *tp = new QVBoxLayout(takenPanel);
    tp->setContentsMargins(0, 0, 0, 0);
    auto *takenHeader = new QHBoxLayout;
    takenHeader->addWidget(new QLabel(QStringLiteral("当天已叫号病人"), takenPanel));
    takenHeader->addStretch();
    m_splitButton = new QPushButton(QStringLiteral("↓"), takenPanel);
    m_splitButton->setObjectName(QStringLiteral("splitButton"));
    takenHeader->addWidget(m_splitButton);
    tp->addLayout(takenHeader);
    m_views[TakenIn] = makeList(m_models[TakenIn], true);
    m_views[TakenIn]->setObjectName(QStringLiteral("当天已叫号病人"));
    tp->addWidget(m_views[TakenIn]);
    m_lowerSplitter->setSizes({0, 200});
    // Flips the lower part of the main splitter between 65 and 300 pixels. With a height of 600,
    // "↓" gives {535, 65} and turns the arrow to "↑"; pressing again gives {300, 300}.
    connect(m_splitButton, &QPushButton::clicked, this, [this] {
        const int h = m_mainSplitter->height();
        const bool down = m_splitButton->text() == QStringLiteral("↓");
        m_mainSplitter->setSizes({qMax(0, h - (down ? 65 : 300)), down ? 65 : 300});
        m_splitButton->setText(down ? QStringLiteral("↑") : QStringLiteral("↓"));
    });

    auto *side = new QWidget(this);
    auto *sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new QLabel(QStringLiteral("检查项目："), side));
    m_items = new QPlainTextEdit(side);
    m_items->setObjectName(QStringLiteral("检查项目："));
    m_items->setReadOnly(true);
    sl->addWidget(m_items);
    sl->addWidget(new QLabel(QStringLiteral("最后一次呼叫信息"), side));
    m_lastCall = new QLabel(side);
    m_lastCall->setObjectName(QStringLiteral("最后一次呼叫信息"));
    m_lastCall->setWordWrap(true);
    sl->addWidget(m_lastCall);
    sl->addStretch();
    auto *middle = new QSplitter(Qt::Horizontal, this);
    middle->addWidget(m_mainSplitter);
    middle->addWidget(side);
    middle->setStretchFactor(0, 4);
    middle->setStretchFactor(1, 1);
    root->addWidget(middle, 1);

    // Bottom: link and options that are saved.
    auto *bottom = new QHBoxLayout;
    m_link = new QPushButton(QStringLiteral("连接叫号系统"), this);
    m_link->setObjectName(QStringLiteral("连接叫号系统"));
    // A manual reconnect; the button text and its enabled state are updated by the one-second
    // status timer.
    connect(m_link, &QPushButton::clicked, this, [this] { m_announcer.reconnect(); });
    bottom->addWidget(m_link);
    m_useUdp = new QCheckBox(QStringLiteral("使用UDP通讯"), this);
    m_showHint = new QCheckBox(QStringLiteral("实时显示提示"), this);
    m_snapLeft = new QCheckBox(QStringLiteral("窗口可粘在屏左边缘"), this);
    m_autoRefresh = new QCheckBox(QStringLiteral("自动刷新"), this);
    m_autoRefresh->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_autoRefresh, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        connect(menu.addAction(QStringLiteral("设置自动刷新时间")), &QAction::triggered, this,
                &QueueWindow::askAutoRefreshPeriod);
        menu.exec(m_autoRefresh->mapToGlobal(pos));
    });
    // Each of these boxes is saved the moment it is toggled by the user, under its SettingRef; the
    // caption becomes the object name.
    const std::pair<QCheckBox *, SettingRef> saved[] = {
        {m_useUdp, UseUdp}, {m_showHint, ShowHint}, {m_snapLeft, SnapLeft}, {m_autoRefresh, AutoRefresh}};
    for (const auto &[box, ref] : saved) {
        box->setObjectName(box->text());
        bottom->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, ref](bool on) {
            if (!m_restoring)
                saveFlag(ref, on);
        });
    }
    // A second handler on "自动刷新" starts the timer, with the period read again, or stops it. It
    // runs after the save above.
    connect(m_autoRefresh, &QCheckBox::toggled, this, [this](bool on) {
        if (m_restoring)
            return;
        if (on) {
            m_autoRefreshTimer->setInterval(clampedSeconds(AutoRefreshSeconds) * 1000);
            m_autoRefreshTimer->start();
        } else {
            m_autoRefreshTimer->stop();
        }
    });
    bottom->addStretch();
    root->addLayout(bottom);

    // Context menu of the waiting lists.
    m_listMenu = new QMenu(this);
    // The waiting-list menu. Every entry is bound to a member slot with no arguments, which reads
    // m_selected itself.
    const std::pair<QString, void (QueueWindow::*)()> items[] = {
        {QStringLiteral("呼叫指定病人"), &QueueWindow::callChosen},
        {QStringLiteral("重复呼叫"), &QueueWindow::repeatCall},
        {QStringLiteral("备注消息"), &QueueWindow::remarkSelected},
        {QStringLiteral("排队"), &QueueWindow::backToQueueSelected},
        {QStringLiteral("发送语音信息（不显示在屏幕）"), &QueueWindow::voiceMessage},
        {QStringLiteral("受理"), &QueueWindow::acceptSelected},
        {QStringLiteral("暂停"), &QueueWindow::pauseSelected},
        {QStringLiteral("改为\"憋尿\""), &QueueWindow::fullBladderSelected},
        {QStringLiteral("转诊(不改变排队号)"), &QueueWindow::transferSelected},
    };
    for (const auto &[caption, slot] : items) {
        QAction *a = m_listMenu->addAction(caption);
        a->setObjectName(caption);
        connect(a, &QAction::triggered, this, slot);
    }
}

// Relies on every view being made by makeList, that is, a QSortFilterProxyModel over a
// QueueListModel.
QueueListModel *QueueWindow::modelOf(QTableView *view) const
{
    return qobject_cast<QueueListModel *>(qobject_cast<QSortFilterProxyModel *>(view->model())->sourceModel());
}

void QueueWindow::fillSelector()
{
    // Saves and restores the previous flag instead of clearing it, so a call from showEvent, which
    // is already restoring, does not end that restore early.
    const bool was = m_restoring;
    m_restoring = true;
    m_selector->clear();
    const Result<QStringList> names = m_store.queueNames();
    if (names)
        m_selector->addItems(names.value());
    else
        appLog(kTitle, names.error());
    m_selector->addItem(kAnyQueue);
    // Preselects the queue of the room. When its name is not found, the index is -1 and the edit
    // text is emptied, so currentFilter falls back to the room's queue id.
    const Result<QString> own = m_store.queueNameById(m_calling.room().dlid);
    const int at = own ? m_selector->findText(own.value()) : -1;
    m_selector->setCurrentIndex(at);
    if (at < 0)
        m_selector->setEditText(QString());
    m_restoring = was;
}

// With "不限", the stored allowed ids limit the lists, and an empty set means all queues. Otherwise
// the selector text names the queue, and an unknown name or -1 falls back to the room's queue. For
// example, an empty selector with room queue 5 gives queueId 5, while a room queue of -1 gives no
// filter.
std::optional<ListFilter> QueueWindow::currentFilter()
{
    ListFilter f;
    f.roomId = m_calling.room().roomid;
    f.publicRoomId = m_publicRoomId;
    f.onlyThisRoom = m_onlyThisRoom->isChecked();
    f.appointmentFilter = m_appointmentFilter->currentIndex();
    if (m_anyQueue->isChecked()) {
        f.allowedIds = AllowedQueues::parse(storedString(m_params, AllowedQueueIds));
        f.queues = f.allowedIds.isEmpty() ? ListFilter::Queues::All : ListFilter::Queues::Allowed;
        return f;
    }
    const Result<int> id = m_store.queueIdByName(m_selector->currentText());
    f.queueId = id && id.value() != -1 ? id.value() : m_calling.room().dlid;
    if (f.queueId == -1)
        return std::nullopt;
    return f;
}

void QueueWindow::refreshAll()
{
    const std::optional<ListFilter> filter = currentFilter();
    if (!filter) {
        // No queue to show: the lists keep what they had.
        m_problem->setText(QStringLiteral("没有可显示的队列"));
        return;
    }
    // Both loads must succeed before any model changes; otherwise every list keeps its previous
    // rows and only the red problem text tells of the failure.
    const Result<QueueCalling::WaitingLists> lists = m_calling.loadWaiting(*filter);
    Result<QueueTable> taken = m_store.list(QueueList::TakenIn, *filter);
    if (!lists || !taken) {
        const QString why = !lists ? lists.error() : taken.error();
        appLog(kTitle, why);
        m_problem->setText(QStringLiteral("刷新失败: 数据库无响应"));
        return;
    }
    m_problem->clear();
    showLists(lists.value());
    m_models[TakenIn]->setTable(std::move(taken.value()));
    applyColumns(m_views[TakenIn]);
    applySort();
    // Exactly one of the two buttons is checked when the status is one of the two known values.
    // With an unknown status both are unchecked. A failed read leaves them as they were.
    const Result<QString> status = m_store.roomStatus(m_calling.room().roomid);
    if (status) {
        const bool idle = status.value() == roomIdle();
        m_idle->setChecked(idle);
        m_busy->setChecked(!idle && status.value() == roomBusy());
    }
}

void QueueWindow::showLists(const QueueCalling::WaitingLists &lists)
{
    m_models[Normal]->setTable(lists.normal);
    m_models[Emergency]->setTable(lists.emergency);
    m_models[Appointment]->setTable(lists.appointment);
    for (int i : {Normal, Emergency, Appointment, EmergencyPanel})
        applyColumns(m_views[i]);
    // The three counts follow the rows just loaded, in the order of the tabs.
    const qsizetype sizes[3] = {lists.normal.rows.size(), lists.emergency.rows.size(), lists.appointment.rows.size()};
    for (int i = 0; i < 3; ++i)
        m_counts[i]->setText(QString::number(sizes[i]));
    // Emergency entries open the panel at 262 pixels and bring the emergency tab forward; the
    // taken-in list keeps at least 100 pixels. With a height of 500 the sizes are {262, 238}, with
    // 300 they are {262, 100}.
    if (sizes[1] > 0) {
        m_lowerSplitter->setSizes({262, qMax(100, m_lowerSplitter->height() - 262)});
        m_tabs->setCurrentIndex(Emergency);
    } else {
        m_lowerSplitter->setSizes({0, qMax(100, m_lowerSplitter->height())});
    }
}

// Each column's width is its width in characters times the width of the digit '0', plus 8 pixels:
// 10 characters at 7 pixels give 78. Hidden columns are chosen by name.
void QueueWindow::applyColumns(QTableView *view)
{
    const QueueTable &t = modelOf(view)->table();
    const QFontMetrics fm(view->font());
    const int ch = fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < t.columns.size(); ++c) {
        const QString name = t.columns.at(c);
        view->setColumnHidden(c, QueueListModel::isHidden(name));
        view->setColumnWidth(c, ch * QueueListModel::widthInCharacters(name, m_examPartWidth) + 8);
    }
}

// The column is remembered by name, not by position, so applySort can find it in each list.
// Clicking one column three times sorts it ascending, then descending, then ascending again.
void QueueWindow::sortBy(QTableView *clicked, int section)
{
    const QString column = modelOf(clicked)->table().columns.value(section);
    if (column.isEmpty())
        return;
    // A new column sorts ascending; the same column toggles.
    m_sortOrder =
        column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    applySort();
}

void QueueWindow::applySort()
{
    if (m_sortColumn.isEmpty())
        return;
    // Every view, including the emergency panel and the taken-in list, is sorted by the same
    // column and order. The model also gets the sort mark to show.
    for (QTableView *view : m_views) {
        QueueListModel *model = modelOf(view);
        const int c = model->table().column(m_sortColumn);
        model->setSortMark(c, m_sortOrder);
        qobject_cast<QSortFilterProxyModel *>(view->model())->sort(c, m_sortOrder);
    }
}

// The QueueList value is used directly as an index into m_models, so its numbering has to match
// Normal to TakenIn (0–3).
const QueueTable &QueueWindow::list(QueueList which) const
{
    return m_models[int(which)]->table();
}

// Only the three waiting lists are searched, and the first row with the id wins. When no row
// matches, m_selected still changes, but the queue id and the items text keep their earlier
// values.
void QueueWindow::selectEntry(qint64 zdlid)
{
    m_selected = zdlid;
    for (int i : {Normal, Emergency, Appointment}) {
        const QueueTable &t = m_models[i]->table();
        for (int r = 0; r < t.rows.size(); ++r) {
            if (t.value(r, QStringLiteral("zdlid")).toLongLong() != zdlid)
                continue;
            // Kept for transferSelected, which hands the entry's current queue on to the transfer
            // hook.
            m_selectedQueue = t.value(r, QStringLiteral("dlid")).toInt();
            const QString shown = itemsForDisplay(t.value(r, QStringLiteral("items")).toString(),
                                                  t.value(r, QStringLiteral("检查部位")).toString());
            m_items->setPlainText(shown);
            m_views[i]->setToolTip(shown);
            return;
        }
    }
}

void QueueWindow::selectTakenIn(qint64 zdlid)
{
    m_takenInSelected = zdlid;
}

QString QueueWindow::itemsText() const
{
    return m_items->toPlainText();
}

QString QueueWindow::lastCallText() const
{
    return m_lastCall->text();
}

// A lock always disables "呼叫指定病人", so its state alone tells whether calls are locked.
bool QueueWindow::callsLocked() const
{
    return !m_callChosen->isEnabled();
}

int QueueWindow::lockIntervalMs() const
{
    return m_lockTimer->interval();
}

// 0 means automatic refresh is off, not a period of zero.
int QueueWindow::autoRefreshIntervalMs() const
{
    return m_autoRefreshTimer->isActive() ? m_autoRefreshTimer->interval() : 0;
}

bool QueueWindow::emergencyPanelOpen() const
{
    return m_lowerSplitter->sizes().value(0) > 0;
}

bool QueueWindow::requireSelection()
{
    // Ids are positive; -1 (cleared by a right click on empty space) and 0 count as no selection.
    if (m_selected > 0)
        return true;
    m_prompt.inform(kTitle, QStringLiteral("请重新选择病人记录"));
    return false;
}

// Silent on success. A refused claim is logged with the command and the entry, then shown as a
// warning.
void QueueWindow::applyClaim(const Claim &claim, const QString &command)
{
    if (claim.ok())
        return;
    appLog(kTitle, QStringLiteral("%1 entry %2: %3").arg(command).arg(m_selected).arg(claim.message()));
    m_prompt.warn(kTitle, claim.message());
}

void QueueWindow::showCallOutcome(const QueueCalling::Outcome &o)
{
    // When nothing was called, a refusal is reported if there was one, and the lists are reloaded
    // either way so they show what the database now holds.
    if (!o.called) {
        if (!o.claim.ok())
            applyClaim(o.claim, QStringLiteral("呼叫"));
        refreshAll();
        return;
    }
    m_lastCall->setText(QueueCalling::lastCallText(o.entry));
    // Send errors do not undo the call: the entry was called, and the errors only appear in the
    // red problem text.
    if (!o.sendErrors.isEmpty())
        m_problem->setText(o.sendErrors.join(QLatin1Char(' ')));
    if (storedBool(m_params, LockAfterCall))
        lockCalls(true);
    refreshAll();
}

void QueueWindow::callNext()
{
    const std::optional<ListFilter> filter = currentFilter();
    if (!filter)
        return;
    const QueueCalling::Outcome o =
        m_calling.callNext(*filter, !m_noScreen->isChecked(), storedString(m_params, RoomScreenHint));
    // The called entry becomes the selection, so "重复呼叫" and "呼叫到达" act on it next.
    if (o.called)
        m_selected = o.entry.zdlid;
    showCallOutcome(o);
}

void QueueWindow::callChosen()
{
    // An administrator setting can block calling a chosen entry; "顺呼" stays available.
    if (storedBool(m_params, DisableChosenCall)) {
        m_prompt.inform(kTitle, QStringLiteral("此功能已被管理员禁用!"));
        return;
    }
    if (!requireSelection())
        return;
    const std::optional<ListFilter> filter = currentFilter();
    if (!filter)
        return;
    showCallOutcome(
        m_calling.callChosen(m_selected, *filter, !m_noScreen->isChecked(), storedString(m_params, RoomScreenHint)));
}

void QueueWindow::repeatCall()
{
    // Repeats the last call; the screen is skipped when "不发送到屏幕" is checked. The short lock
    // follows even when sending failed.
    const QStringList errors = m_calling.repeat(!m_noScreen->isChecked(), storedString(m_params, RoomScreenHint));
    if (!errors.isEmpty())
        m_problem->setText(errors.join(QLatin1Char(' ')));
    // The repeat lock leaves "顺呼" usable.
    lockCalls(false);
}

// Each call restarts the single-shot timer, so a new lock always lasts one full period from the
// latest call.
void QueueWindow::lockCalls(bool allThree)
{
    m_callChosen->setEnabled(false);
    m_repeat->setEnabled(false);
    if (allThree)
        m_callNext->setEnabled(false);
    m_lockTimer->start();
}

void QueueWindow::unlockCalls()
{
    m_lockTimer->stop();
    for (QToolButton *b : {m_callChosen, m_repeat, m_callNext})
        b->setEnabled(true);
}

// Arrival itself is left to the owner's hook, which gets the selected entry and the action.
// Without a hook only the lists are reloaded.
void QueueWindow::arrive(ArrivalAction action)
{
    if (!requireSelection())
        return;
    if (m_hooks.arrive)
        m_hooks.arrive(m_selected, action);
    refreshAll();
}

void QueueWindow::setRoomStatus(bool busy)
{
    const QString status = busy ? roomBusy() : roomIdle();
    // The store gets the status text itself; success and failure are both reported, and the lists
    // are reloaded so the two buttons follow the stored status.
    const Status s = m_store.setRoomStatus(m_calling.room().roomid, status);
    if (!s) {
        appLog(kTitle, s.error());
        m_prompt.warn(kTitle, QStringLiteral("更改诊室状态失败"));
    } else {
        m_prompt.inform(kTitle, QStringLiteral("更改装态为: ") + status + QStringLiteral(" 成功!"));
    }
    refreshAll();
}

void QueueWindow::acceptSelected()
{
    if (!requireSelection())
        return;
    applyClaim(m_store.accept(m_selected, m_calling.room().roomid), QStringLiteral("受理"));
    refreshAll();
}

void QueueWindow::pauseSelected()
{
    if (!requireSelection())
        return;
    applyClaim(m_store.pause(m_selected, m_calling.room().roomid), QStringLiteral("暂停"));
    refreshAll();
}

void QueueWindow::backToQueueSelected()
{
    if (!requireSelection())
        return;
    applyClaim(m_store.backToQueue(m_selected, m_calling.room().roomid), QStringLiteral("排队"));
    refreshAll();
}

void QueueWindow::remarkSelected()
{
    if (!requireSelection())
        return;
    // The entry is taken before the dialog runs, so the remark goes to the entry chosen when the
    // command started.
    const qint64 entry = m_selected;
    std::optional<QString> text;
    // The owner's remark hook takes precedence over the stock phrase dialog. A failed read of the
    // phrases gives an empty choice list.
    if (m_hooks.remark)
        text = m_hooks.remark();
    else
        text = m_dialogs.askItem(QStringLiteral("备注消息"), QStringLiteral("备注消息"),
                                 m_store.remarkPhrases().valueOr({}));
    // A cancelled dialog leaves the entry as it is.
    if (!text || text->trimmed().isEmpty())
        return;
    applyClaim(m_store.remark(entry, m_calling.room().roomid, *text), QStringLiteral("备注消息"));
    refreshAll();
}

void QueueWindow::fullBladderSelected()
{
    if (!requireSelection())
        return;
    applyClaim(m_store.changePriority(m_selected, m_calling.room().roomid, fullBladderPriorityName()),
               QStringLiteral("改为\"憋尿\""));
    refreshAll();
}

void QueueWindow::transferSelected()
{
    if (!requireSelection())
        return;
    // The transfer is left to the hook, and the lists are not reloaded here.
    if (m_hooks.transfer)
        m_hooks.transfer(m_selected, m_selectedQueue);
}

// Needs no selection: the text goes only to the announcer, for voice, and never touches an entry.
void QueueWindow::voiceMessage()
{
    const std::optional<QString> text = m_dialogs.askText(QStringLiteral("自定义语音呼叫(不显示在屏幕)"),
                                                          QStringLiteral("请输入要要发布的语音信息"), {});
    if (!text || text->trimmed().isEmpty())
        return;
    const Status s = m_announcer.sendVoice(*text);
    if (!s) {
        m_prompt.warn(kTitle, s.error());
        return;
    }
    m_prompt.inform(kTitle, QStringLiteral("语音信息发送成功"));
}

void QueueWindow::requeueTakenIn()
{
    // Works on the taken-in selection, not on m_selected; with none chosen, nothing happens.
    if (m_takenInSelected <= 0)
        return;
    const Claim c = m_store.requeue(m_takenInSelected, m_calling.room().roomid);
    if (!c.ok())
        applyClaim(c, QStringLiteral("重新排队"));
    refreshAll();
}

void QueueWindow::askAutoRefreshPeriod()
{
    const int current = storedInt(m_params, AutoRefreshSeconds);
    const std::optional<QString> text = m_dialogs.askText(
        QStringLiteral("自动刷新配置"), QStringLiteral("请输入自动刷新时间(秒)"), QString::number(current));
    if (!text)
        return;
    bool ok = false;
    // Any integer is stored, 0 and negatives included; clampedSeconds replaces those with the
    // catalogue default whenever a period is read.
    const int seconds = text->trimmed().toInt(&ok);
    if (!ok) {
        m_prompt.warn(kTitle, QStringLiteral("'%1' is not a valid integer value").arg(*text));
        return;
    }
    m_params.writeInteger(AutoRefreshSeconds.sectionName(), AutoRefreshSeconds.keyName(), seconds);
    m_params.save();
}

void QueueWindow::saveFlag(const SettingRef &ref, bool on)
{
    m_params.writeBool(ref.sectionName(), ref.keyName(), on);
    m_params.save();
}

// Saves the geometry, the upper size of the main splitter and the selector text together, so a
// restore gets them back in one piece.
void QueueWindow::saveLayout()
{
    m_params.writeInteger(WindowLeft.sectionName(), WindowLeft.keyName(), x());
    m_params.writeInteger(WindowTop.sectionName(), WindowTop.keyName(), y());
    m_params.writeInteger(WindowWidth.sectionName(), WindowWidth.keyName(), width());
    m_params.writeInteger(WindowHeight.sectionName(), WindowHeight.keyName(), height());
    m_params.writeInteger(Splitter.sectionName(), Splitter.keyName(), m_mainSplitter->sizes().value(0));
    m_params.writeString(LastQueue.sectionName(), LastQueue.keyName(), m_selector->currentText());
    m_params.save();
}

void QueueWindow::restoreLayout()
{
    auto read = [this](SettingRef r) { return storedInt(m_params, r); };
    // The window is never made smaller than 400×300, even when nothing is stored yet (zero).
    setGeometry(read(WindowLeft), read(WindowTop), qMax(400, read(WindowWidth)), qMax(300, read(WindowHeight)));
    const int split = read(Splitter);
    // The lower part keeps at least 65 pixels. With 500 stored and a splitter height of 400 the
    // sizes are {500, 65}.
    m_mainSplitter->setSizes({split, qMax(65, m_mainSplitter->height() - split)});
}

void QueueWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, for example when the window is brought back from minimized, keep the
    // current state; only a show called by code restores settings.
    if (event->spontaneous())
        return;
    // The restored boxes must not save again or start handlers, so m_restoring is on. That is also
    // why the selector is set here by hand instead of by the "不限" handler.
    m_restoring = true;
    m_useUdp->setChecked(storedBool(m_params, UseUdp));
    m_anyQueue->setChecked(storedBool(m_params, AnyQueue));
    m_showHint->setChecked(storedBool(m_params, ShowHint));
    m_snapLeft->setChecked(storedBool(m_params, SnapLeft));
    m_autoRefresh->setChecked(storedBool(m_params, AutoRefresh));
    m_appointmentFilter->setCurrentIndex(qBound(0, storedInt(m_params, AppointmentFilter), 2));
    if (m_anyQueue->isChecked())
        m_selector->setCurrentText(kAnyQueue);
    else
        fillSelector();
    // The refresh needs m_restoring off only to match normal running; the second restoring phase
    // then keeps the layout and the selector text from being saved back while they are set.
    m_restoring = false;
    refreshAll();
    m_statusTimer->start();
    updateLinkButton();
    m_options->show();
    m_restoring = true;
    restoreLayout();
    m_autoRefreshTimer->setInterval(clampedSeconds(AutoRefreshSeconds) * 1000);
    if (m_autoRefresh->isChecked())
        m_autoRefreshTimer->start();
    else
        m_autoRefreshTimer->stop();
    // The lists follow the restored selector text from the next refresh on.
    m_selector->setCurrentText(storedString(m_params, LastQueue));
    m_restoring = false;
    raise();
    activateWindow();
}

void QueueWindow::closeEvent(QCloseEvent *event)
{
    // Automatic refresh keeps running after close; only the status and dock timers stop. closed is
    // emitted after the close has been handled.
    saveLayout();
    m_statusTimer->stop();
    m_dockTimer->stop();
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

void QueueWindow::updateLinkButton()
{
    if (m_announcer.isConnected()) {
        m_link->setEnabled(false);
        m_link->setText(QStringLiteral("已经连接到叫号系统"));
        m_link->setStyleSheet({});
    } else {
        m_link->setEnabled(true);
        m_link->setText(QStringLiteral("未联接到叫号系统！{单击此按钮后重新联接}"));
        m_link->setStyleSheet(QStringLiteral("color: red;"));
    }
}

void QueueWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Docking is active only with "窗口可粘在屏左边缘". Entering pulls a hidden window back to x = 0 and
    // starts watching for the pointer to leave.
    if (!m_snapLeft->isChecked())
        return;
    m_dockTimer->start();
    if (x() < 0)
        move(0, y());
}

void QueueWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_snapLeft->isChecked())
        dockTick();
}

void QueueWindow::dockTick()
{
    // Nothing happens while the pointer is inside the frame or the left button is held, for
    // example while dragging. After that one check the timer stops.
    if (frameGeometry().contains(QCursor::pos()) || (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    m_dockTimer->stop();
    // A 2-pixel strip stays on screen to bring the window back.
    if (x() <= 0)
        move(2 - width(), y());
}

bool QueueWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The double-click is consumed, so the label sees nothing else of it.
    if (watched == m_selectorLabel && event->type() == QEvent::MouseButtonDblClick) {
        m_selector->setEnabled(!m_selector->isEnabled());
        return true;
    }
    // Count labels carry tabIndex; the press switches tabs but is not consumed.
    if (event->type() == QEvent::MouseButtonPress && watched->property("tabIndex").isValid()) {
        m_tabs->setCurrentIndex(watched->property("tabIndex").toInt());
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        // Matches the viewport of each of the five views. Only the three waiting lists (index 0–2)
        // are recorded as hovered.
        for (int i = 0; i < 5; ++i) {
            if (watched != m_views[i]->viewport())
                continue;
            if (i <= Appointment)
                m_hoveredList = i;
            // The taken-in list always shows hints; the other lists only with "实时显示提示" checked.
            if (!m_showHint->isChecked() && i != TakenIn)
                break;
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_views[i]->indexAt(pos);
            if (!index.isValid())
                break;
            QString text = index.data().toString();
            const QRect cell = m_views[i]->visualRect(index);
            QString hint = text;
            // The tooltip joins items with '◆', while the items box puts each item on its own line
            // by turning '|' into ";\n".
            hint.replace(QLatin1Char('|'), QStringLiteral("◆"));
            QToolTip::showText(m_views[i]->viewport()->mapToGlobal(cell.topLeft() + QPoint(6, 12)), hint, m_views[i]);
            text.replace(QLatin1Char('|'), QStringLiteral(";\n"));
            m_items->setPlainText(text);
            break;
        }
    }
    // Mouse moves are never consumed, so the views still handle them normally.
    return QWidget::eventFilter(watched, event);
}

} // namespace usws

#pragma once

#include "config/SettingsCatalogue.h"
#include "queue/QueueArrival.h"
#include "queue/QueueCalling.h"
#include "queue/QueueStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace usws {

class CallAnnouncer;
class ConfigStore;
class QueueDialogs;
class QueueListModel;
class UserPrompt;

// What the window asks of the station around it.
struct QueueWindowHooks
{
    // "呼叫到达" on the selected entry.
    std::function<void(qint64 zdlid, ArrivalAction action)> arrive;
    // "队列设置": the allowed-queues dialog (checks its right itself).
    std::function<void()> allowedQueues;
    // "转诊(不改变排队号)": the transfer dialog for an entry and its queue.
    std::function<void(qint64 zdlid, int dlid)> transfer;
    // "备注消息": the remark dialog; an empty text when cancelled.
    std::function<QString()> remark;
};

// "工作列表": this room's view of the department queue. It shows the three
// waiting lists and today's taken-in list, calls patients and changes
// their state through QueueCalling and QueueStore; it holds no SQL.
class QueueWindow final : public QWidget
{
    Q_OBJECT
public:
    QueueWindow(QueueStore &store, QueueCalling &calling, CallAnnouncer &announcer, ConfigStore &params,
                UserPrompt &prompt, QueueDialogs &dialogs, const QString &stationName, int examPartWidth,
                QWidget *parent = nullptr);
    ~QueueWindow() override;

    void setHooks(QueueWindowHooks hooks) { m_hooks = std::move(hooks); }

    // The commands, also reachable by tests.
    void refreshAll();
    void callNext();
    void callChosen();
    void repeatCall();
    void arrive(ArrivalAction action);
    void setRoomStatus(bool busy);
    void acceptSelected();
    void pauseSelected();
    void backToQueueSelected();
    void remarkSelected();
    void fullBladderSelected();
    void transferSelected();
    void voiceMessage();
    void requeueTakenIn();
    void askAutoRefreshPeriod();

    // Selection as a click on a list row makes it.
    void selectEntry(qint64 zdlid);
    qint64 selectedEntry() const { return m_selected; }
    int selectedQueue() const { return m_selectedQueue; }
    void selectTakenIn(qint64 zdlid);

    // State for tests and the module.
    const QueueTable &list(QueueList which) const;
    QString itemsText() const;
    QString lastCallText() const;
    bool callsLocked() const;
    int lockIntervalMs() const;
    int autoRefreshIntervalMs() const;
    bool emergencyPanelOpen() const;

    static QString windowCaption() { return QStringLiteral("工作列表"); }

Q_SIGNALS:
    // The window was closed by the user ("退出" or the frame).
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *makeList(QueueListModel *model, bool takenIn);
    QToolButton *toolButton(const QString &caption);
    void buildUi();
    void fillSelector();
    std::optional<ListFilter> currentFilter();
    void showLists(const QueueCalling::WaitingLists &lists);
    void applyColumns(QTableView *view);
    void sortBy(QTableView *clicked, int section);
    void applySort();
    void lockCalls(bool allThree);
    void unlockCalls();
    void applyClaim(const Claim &claim, const QString &command);
    bool requireSelection();
    void showCallOutcome(const QueueCalling::Outcome &outcome);
    void showItemsOf(QTableView *view, const QModelIndex &index);
    void saveLayout();
    void restoreLayout();
    void updateLinkButton();
    void dockTick();
    void saveFlag(const SettingRef &ref, bool on);
    QueueListModel *modelOf(QTableView *view) const;
    int clampedSeconds(SettingRef ref);

    QueueStore &m_store;
    QueueCalling &m_calling;
    CallAnnouncer &m_announcer;
    ConfigStore &m_params;
    UserPrompt &m_prompt;
    QueueDialogs &m_dialogs;
    QueueWindowHooks m_hooks;
    QString m_station;
    int m_examPartWidth = 15;
    int m_publicRoomId = -1;
    qint64 m_selected = 0;
    int m_selectedQueue = -1;
    qint64 m_takenInSelected = 0;
    int m_hoveredList = 0;
    QString m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_restoring = false;

    QueueListModel *m_models[4] = {};
    QTableView *m_views[5] = {}; // normal, emergency, appointment, taken in, emergency panel
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_selector = nullptr;
    QLabel *m_selectorLabel = nullptr;
    QCheckBox *m_anyQueue = nullptr;
    QCheckBox *m_noScreen = nullptr;
    QCheckBox *m_onlyThisRoom = nullptr;
    QComboBox *m_appointmentFilter = nullptr;
    QCheckBox *m_useUdp = nullptr;
    QCheckBox *m_showHint = nullptr;
    QCheckBox *m_snapLeft = nullptr;
    QCheckBox *m_autoRefresh = nullptr;
    QLabel *m_counts[3] = {};
    QLabel *m_lastCall = nullptr;
    QLabel *m_problem = nullptr;
    QPlainTextEdit *m_items = nullptr;
    QToolButton *m_callChosen = nullptr;
    QToolButton *m_repeat = nullptr;
    QToolButton *m_callNext = nullptr;
    QToolButton *m_busy = nullptr;
    QToolButton *m_idle = nullptr;
    QToolButton *m_arrive = nullptr;
    QPushButton *m_link = nullptr;
    QPushButton *m_splitButton = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QSplitter *m_lowerSplitter = nullptr;
    QWidget *m_options = nullptr;
    QMenu *m_listMenu = nullptr;
    QTimer *m_lockTimer = nullptr;
    QTimer *m_autoRefreshTimer = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_dockTimer = nullptr;
};

} // namespace usws

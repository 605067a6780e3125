/*
 * Shows two panes: on the left a read-only grid of every queue from QueueStore, on the right the
 * allowed queues. Each row and item carries its queue id in Qt::UserRole. load fills both panes
 * from the store and from the ids stored in the config. addCurrent and removeSelected move queues
 * between the panes. confirm reads the store again, keeps only the ids that still exist, writes
 * them to the config and saves. Call load before each exec, because it resets the result and
 * rebuilds both panes.
 */
#include "AllowedQueuesDialog.h"

#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "queue/AllowedQueues.h"
#include "queue/QueueSettings.h"
#include "queue/QueueStore.h"
#include "shell/UserPrompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace usws {

using namespace queuekeys;

namespace {

// The object name is the caption, so findChild can find a button by its text.
QPushButton *namedButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    return b;
}

} // namespace

AllowedQueuesDialog::AllowedQueuesDialog(QueueStore &store, ConfigStore &params, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_params(params)
    , m_prompt(prompt)
{
    setWindowTitle(caption());
    setObjectName(QStringLiteral("AllowedQueuesDialog"));
    auto *root = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("所有队列列表"), this));
    m_all = new QTableWidget(0, 2, this);
    m_all->setObjectName(QStringLiteral("所有队列列表"));
    m_all->setHorizontalHeaderLabels({QStringLiteral("队列编号"), QStringLiteral("队列名称")});
    m_all->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single-row selection means currentRow names exactly one queue for addCurrent.
    m_all->setSelectionMode(QAbstractItemView::SingleSelection);
    m_all->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_all->verticalHeader()->hide();
    m_all->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(m_all);
    // Stretch 3 against the right list's 2 gives the grid the larger share of any extra width.
    lists->addLayout(left, 3);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    QPushButton *add = namedButton(QStringLiteral("-->"), this);
    QPushButton *remove = namedButton(QStringLiteral("<--"), this);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    lists->addLayout(middle);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("允许的的队列"), this));
    m_allowed = new QListWidget(this);
    m_allowed->setObjectName(QStringLiteral("允许的的队列"));
    // Extended selection lets removeSelected drop several allowed queues at once.
    m_allowed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(m_allowed);
    lists->addLayout(right, 2);
    root->addLayout(lists);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = namedButton(QStringLiteral("确定"), this);
    QPushButton *cancel = namedButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &AllowedQueuesDialog::addCurrent);
    // Double-clicking a grid row adds it, the same as the "-->" button.
    connect(m_all, &QTableWidget::doubleClicked, this, &AllowedQueuesDialog::addCurrent);
    connect(remove, &QPushButton::clicked, this, &AllowedQueuesDialog::removeSelected);
    connect(ok, &QPushButton::clicked, this, &AllowedQueuesDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 380);
}

bool AllowedQueuesDialog::load()
{
    // Resetting the result matters when the dialog is reused: an earlier accept must not still
    // read as Accepted before confirm runs again.
    setResult(QDialog::Rejected);
    m_all->setRowCount(0);
    m_allowed->clear();
    const Result<QList<QueueChoice>> queues = m_store.queues();
    // On a read failure both panes stay empty and false is returned, so prepareAllowedQueues
    // returns nullptr and the dialog is not shown.
    if (!queues) {
        appLog(caption(), queues.error());
        m_prompt.warn(caption(), QStringLiteral("读取队列失败: ") + queues.error());
        return false;
    }
    for (const QueueChoice &q : queues.value()) {
        const int row = m_all->rowCount();
        m_all->insertRow(row);
        auto *id = new QTableWidgetItem(QString::number(q.dlid));
        // The id is kept as data in column 0, so addCurrent reads it without parsing the shown
        // text.
        id->setData(Qt::UserRole, q.dlid);
        m_all->setItem(row, 0, id);
        m_all->setItem(row, 1, new QTableWidgetItem(q.name));
    }
    if (m_all->rowCount() > 0)
        m_all->setCurrentCell(0, 1);
    // The stored ids are resolved against the queues just read, so the right list shows the
    // current names. addQueue skips any id already listed.
    const QList<int> stored = AllowedQueues::parse(storedString(m_params, AllowedQueueIds));
    for (const QueueChoice &q : AllowedQueues::resolve(stored, queues.value()))
        addQueue(q);
    return true;
}

void AllowedQueuesDialog::addQueue(const QueueChoice &queue)
{
    // The check is by id, not by name, so a queue already listed is never added twice.
    for (int i = 0; i < m_allowed->count(); ++i)
        if (m_allowed->item(i)->data(Qt::UserRole).toInt() == queue.dlid)
            return;
    // Constructing the item with the list as its parent appends it to the end of the list.
    auto *item = new QListWidgetItem(queue.name, m_allowed);
    item->setData(Qt::UserRole, queue.dlid);
}

void AllowedQueuesDialog::addCurrent()
{
    const int row = m_all->currentRow();
    // With no current row, or a row missing either cell, nothing is added.
    if (row < 0 || !m_all->item(row, 0) || !m_all->item(row, 1))
        return;
    const QString name = m_all->item(row, 1)->text().trimmed();
    // A queue whose name is blank after trimming is not added.
    if (name.isEmpty())
        return;
    addQueue(QueueChoice{m_all->item(row, 0)->data(Qt::UserRole).toInt(), name});
}

void AllowedQueuesDialog::removeSelected()
{
    // Deleting a QListWidgetItem takes it out of its list. With nothing selected, nothing happens.
    qDeleteAll(m_allowed->selectedItems());
}

QList<int> AllowedQueuesDialog::listedIds() const
{
    // The ids come out in list order, which is the order the user built.
    QList<int> ids;
    for (int i = 0; i < m_allowed->count(); ++i)
        ids << m_allowed->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

void AllowedQueuesDialog::confirm()
{
    // A queue deleted since the dialog was filled is dropped here.
    const Result<QList<QueueChoice>> queues = m_store.queues();
    if (!queues) {
        appLog(caption(), queues.error());
        m_prompt.warn(caption(), QStringLiteral("读取队列失败: ") + queues.error());
        return;
    }
    QList<int> kept;
    for (const QueueChoice &q : AllowedQueues::resolve(listedIds(), queues.value()))
        kept << q.dlid;
    const QString text = AllowedQueues::format(kept);
    m_params.writeString(AllowedQueueIds.sectionName(), AllowedQueueIds.keyName(), text);
    const Status saved = m_params.save();
    // Nothing is accepted until the save succeeds. On failure the message is shown and the dialog
    // stays open for another try.
    if (!saved) {
        appLog(caption(), saved.error());
        m_prompt.warn(caption(), ConfigStore::saveFailedMessage(saved.error()));
        return;
    }
    // The stored id text is logged only after a successful save.
    appLog(caption(), QStringLiteral("允许的队列id=") + text);
    accept();
}

} // namespace usws

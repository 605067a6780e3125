/*
 * Lets the user pick a target queue and priority for one queue entry and asks QueueStore to move
 * it. load fills the queue list and the priority box with their ids as item data.
 * preselectPriority sets the box to the chosen queue's default whenever the queue row changes.
 * transfer checks the choice, calls the store and decides from the returned Claim whether to
 * close, reload or stay open.
 */
#include "TransferDialog.h"

#include "core/AppLog.h"
#include "queue/QueueStore.h"
#include "shell/UserPrompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace usws {

TransferDialog::TransferDialog(QueueStore &store, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_prompt(prompt)
{
    setWindowTitle(caption());
    setObjectName(QStringLiteral("TransferDialog"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("转诊到队列:"), this));
    m_queues = new QListWidget(this);
    m_queues->setObjectName(QStringLiteral("队列"));
    m_queues->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(m_queues);
    auto *priorityRow = new QHBoxLayout;
    priorityRow->addWidget(new QLabel(QStringLiteral("优先级:"), this));
    m_priorities = new QComboBox(this);
    m_priorities->setObjectName(QStringLiteral("优先级"));
    priorityRow->addWidget(m_priorities, 1);
    root->addLayout(priorityRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *go = new QPushButton(QStringLiteral(" 转诊"), this);
    go->setObjectName(QStringLiteral("转诊"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(cancel->text());
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // Each change of queue row re-reads that queue's default priority, replacing any priority the
    // user had already picked.
    connect(m_queues, &QListWidget::currentRowChanged, this, [this] { preselectPriority(); });
    connect(go, &QPushButton::clicked, this, &TransferDialog::transfer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 360);
}

bool TransferDialog::load(qint64 zdlid, int roomId)
{
    // Resetting the result keeps an earlier accept from counting for this showing; the entry and
    // room are kept for transfer to send.
    setResult(QDialog::Rejected);
    m_entry = zdlid;
    m_roomId = roomId;
    // Signals are blocked while the lists are rebuilt, so clearing and adding rows does not run
    // preselectPriority against a half-filled box; it is called once at the end instead.
    const QSignalBlocker block(m_queues);
    m_queues->clear();
    m_priorities->clear();
    const Result<QList<QueueChoice>> queues = m_store.queues();
    const Result<QList<PriorityChoice>> priorities = m_store.priorities();
    if (!queues || !priorities) {
        // Both reads run; when both fail only the queue error is shown, and the lists are left
        // empty.
        const QString why = !queues ? queues.error() : priorities.error();
        appLog(caption(), why);
        m_prompt.warn(caption(), QStringLiteral("读取队列失败: ") + why);
        return false;
    }
    for (const QueueChoice &q : queues.value()) {
        if (q.name.isEmpty())
            continue;
        auto *item = new QListWidgetItem(q.name, m_queues);
        item->setData(Qt::UserRole, q.dlid);
    }
    for (const PriorityChoice &p : priorities.value())
        m_priorities->addItem(p.name, p.yxid);
    // With no queues the row is -1, so preselectPriority finds no item and clears the priority.
    m_queues->setCurrentRow(m_queues->count() > 0 ? 0 : -1);
    preselectPriority();
    return true;
}

void TransferDialog::preselectPriority()
{
    QListWidgetItem *item = m_queues->currentItem();
    int at = -1;
    if (item) {
        // A failed lookup is only logged, and a default of -1 means none; both leave index -1, so
        // the user must pick a priority before transfer goes ahead.
        const Result<int> yxid = m_store.defaultPriority(item->data(Qt::UserRole).toInt());
        if (!yxid)
            appLog(caption(), yxid.error());
        else if (yxid.value() != -1)
            at = m_priorities->findData(yxid.value());
    }
    m_priorities->setCurrentIndex(at);
}

void TransferDialog::transfer()
{
    QListWidgetItem *queue = m_queues->currentItem();
    if (!queue) {
        m_prompt.warn(caption(), QStringLiteral("请选择要转诊的队列"));
        return;
    }
    if (m_priorities->currentIndex() < 0) {
        m_prompt.warn(caption(), QStringLiteral("请和选择优先级"));
        return;
    }
    const int dlid = queue->data(Qt::UserRole).toInt();
    const int yxid = m_priorities->currentData().toInt();
    const Claim c = m_store.transfer(m_entry, m_roomId, dlid, yxid);
    if (c.ok()) {
        appLog(caption(), QStringLiteral("entry %1 -> queue %2, priority %3").arg(m_entry).arg(dlid).arg(yxid));
        m_prompt.inform(caption(), QStringLiteral("转诊成功!"));
        // accept() closes the dialog before transferred is emitted, so listeners refresh with the
        // dialog already closed.
        accept();
        Q_EMIT transferred(m_entry);
        return;
    }
    appLog(caption(), QStringLiteral("entry %1: %2").arg(m_entry).arg(c.message()));
    m_prompt.warn(caption(), c.message());
    // An unknown queue or priority reloads the lists from the store and keeps the dialog open for
    // a new choice; Failed also stays open, and any other refusal closes it as Rejected.
    if (c.status == Claim::Status::NoSuchQueue || c.status == Claim::Status::NoSuchPriority) {
        load(m_entry, m_roomId); // the lists were out of date
        return;
    }
    if (c.status != Claim::Status::Failed)
        reject();
}

} // namespace usws

#pragma once

#include "queue/QueueTypes.h"

#include <QDialog>

class QListWidget;
class QTableWidget;

namespace usws {

class ConfigStore;
class QueueStore;
class UserPrompt;

// "当前诊室呼叫队列设置": which queues this room lists while the queue
// window's "不限" is on. The left grid holds every queue, the right list
// the allowed ones; "确定" stores their ids in "允许的队列id" and saves
// config.xml. Every item carries its queue id, so a renamed queue keeps its
// place and a deleted one drops out.
class AllowedQueuesDialog final : public QDialog
{
    Q_OBJECT
public:
    AllowedQueuesDialog(QueueStore &store, ConfigStore &params, UserPrompt &prompt, QWidget *parent = nullptr);

    // Fills both lists, from the database and the stored ids (each showing).
    bool load();
    // "-->": the grid's current queue joins the right list unless it is there.
    void addCurrent();
    // "<--": the selected items of the right list leave it.
    void removeSelected();
    // "确定": stores the listed queues that still exist, saves and closes;
    // a database or save failure is said and the dialog stays open.
    void confirm();

    QTableWidget *allQueues() const { return m_all; }
    QListWidget *allowedList() const { return m_allowed; }
    QList<int> listedIds() const;

    static QString caption() { return QStringLiteral("当前诊室呼叫队列设置"); }

private:
    void addQueue(const QueueChoice &queue);

    QueueStore &m_store;
    ConfigStore &m_params;
    UserPrompt &m_prompt;
    QTableWidget *m_all = nullptr;
    QListWidget *m_allowed = nullptr;
};

} // namespace usws

#pragma once

#include <QDialog>

class QComboBox;
class QListWidget;

namespace usws {

class QueueStore;
class UserPrompt;

// "转诊": moves a queue entry into another queue with a priority; the entry
// keeps its queue number, call state and room binding. The queue list and
// the priority box carry their ids, so the move never goes to a queue that
// a name lookup got wrong.
class TransferDialog final : public QDialog
{
    Q_OBJECT
public:
    TransferDialog(QueueStore &store, UserPrompt &prompt, QWidget *parent = nullptr);

    // Fills the lists for the entry (each showing): the first queue is
    // selected and its default priority preselected.
    bool load(qint64 zdlid, int roomId);
    // " 转诊": refuses without a queue or a priority and stays open; moves
    // the entry, says "转诊成功!" and closes. A lost race is said and closes;
    // a database error is said and the dialog stays open.
    void transfer();

    QListWidget *queueList() const { return m_queues; }
    QComboBox *priorityBox() const { return m_priorities; }

    static QString caption() { return QStringLiteral("转诊"); }

Q_SIGNALS:
    // The entry moved; the queue window refreshes its lists.
    void transferred(qint64 zdlid);

private:
    void preselectPriority();

    QueueStore &m_store;
    UserPrompt &m_prompt;
    QListWidget *m_queues = nullptr;
    QComboBox *m_priorities = nullptr;
    qint64 m_entry = 0;
    int m_roomId = -1;
};

} // namespace usws

#pragma once

#include <QFrame>

class QListWidget;

namespace usws {

// The small list of a clicked phrase's alternatives. Enter or a click on an
// entry chooses it; Esc or a click elsewhere closes the list and leaves the
// phrase as it was.
class CandidatePopup : public QFrame
{
    Q_OBJECT

public:
    explicit CandidatePopup(QWidget *parent = nullptr);

    // Shows `candidates` with its top-left corner at `at` (screen), the first
    // entry highlighted. Nothing is shown for an empty list.
    void popup(const QStringList &candidates, const QPoint &at);
    QListWidget *list() const { return m_list; }

Q_SIGNALS:
    void chosen(const QString &candidate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();

    QListWidget *m_list;
};

} // namespace usws

/*
 * Shows a phrase's alternatives in a Qt::Popup frame sized to its entries and reports the one
 * picked. popup() refills the list on every call and gives it focus. choose() is reached either
 * from a click on an entry or, through the event filter on the list, from Return or Enter. It
 * hides the frame before emitting chosen.
 */
#include "authoring/templates/ui/CandidatePopup.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace usws {

CandidatePopup::CandidatePopup(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("CandidatePopup"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbContext"));
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this] { choose(); });
}

void CandidatePopup::popup(const QStringList &candidates, const QPoint &at)
{
    m_list->clear();
    if (candidates.isEmpty()) {
        hide();
        return;
    }
    m_list->addItems(candidates);
    m_list->setCurrentRow(0);
    // A row height of at least 1 keeps the computed height positive.
    const int rowHeight = qMax(m_list->sizeHintForRow(0), 1);
    int width = 0;
    for (int i = 0; i < m_list->count(); ++i)
        width = qMax(width, m_list->sizeHintForColumn(0));
    // Height is row height times entries plus 6. For example, three entries of 18 pixels give 60;
    // the extra 24 in width leaves room beside the widest entry.
    m_list->setFixedSize(width + 24, rowHeight * int(candidates.size()) + 6);
    adjustSize();
    move(at);
    show();
    m_list->setFocus();
}

void CandidatePopup::choose()
{
    const QListWidgetItem *item = m_list->currentItem();
    const QString text = item ? item->text() : QString();
    hide();
    // With no current item the text is empty, so nothing is emitted.
    if (!text.isEmpty())
        Q_EMIT chosen(text);
}

bool CandidatePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key, so the list does not also act on it.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace usws

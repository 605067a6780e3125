#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace usws {

// The input boxes of the queue window, behind an interface so that tests
// and unattended runs answer them without a person at the screen.
class QueueDialogs
{
public:
    virtual ~QueueDialogs() = default;
    // Free text; nothing when cancelled.
    virtual std::optional<QString> askText(const QString &caption, const QString &label, const QString &initial) = 0;
    // One of `items` or a typed text; nothing when cancelled.
    virtual std::optional<QString> askItem(const QString &caption, const QString &label, const QStringList &items) = 0;
};

// QInputDialog; in unattended runs (USWS_UNATTENDED=1) every box is
// cancelled and logged.
class InputBoxDialogs final : public QueueDialogs
{
public:
    explicit InputBoxDialogs(QWidget *parent)
        : m_parent(parent)
    {}
    std::optional<QString> askText(const QString &caption, const QString &label, const QString &initial) override;
    std::optional<QString> askItem(const QString &caption, const QString &label, const QStringList &items) override;

private:
    QWidget *m_parent;
};

// Runs a dialog of the queue window modally; true when it was accepted. In
// unattended runs it is not shown (it would wait for nobody): logged and
// taken as cancelled.
bool runQueueDialog(QDialog &dialog);

} // namespace usws

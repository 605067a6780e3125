/*
 * Keeps the user's preferred input method and switches to it whenever a text field of the main
 * window takes the focus. onCreate records the shell and registers the command. onFirstShow reads
 * the preference stored for the staff number, drops it if that method is not installed, and only
 * then installs an application-wide event filter. The dialog is created on first use and kept; it
 * changes m_preference for the run, or stores the preference through InputMethodPreference.
 */
#include "InputMethodModule.h"

#include "InputMethodDialog.h"
#include "cases/StationDatabase.h"
#include "config/data/InputMethodPreference.h"
#include "config/inputmethod/InputMethodSwitcher.h"
#include "core/AppLog.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace usws {

InputMethodModule::InputMethodModule(std::unique_ptr<InputMethodSwitcher> switcher, StationDatabase *dm)
    : m_switcher(std::move(switcher))
    , m_dm(dm)
{}

InputMethodModule::~InputMethodModule()
{
    // The filter is removed only while an application object still exists; m_dialog is a QPointer,
    // so it is null if Qt already destroyed the dialog along with its parent.
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_dialog;
}

void InputMethodModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    shell.provideCommand(u"输入法"_s, [this] { openDialog(); });
}

void InputMethodModule::onFirstShow(WorkstationShell &shell)
{
    const QString staff = shell.context().staffNumber;
    const Result<QString> stored = InputMethodPreference(m_dm ? m_dm->mainconnect() : nullptr).read(staff);
    // On a read error the filter is never installed, so focus changes do not switch methods during
    // this run.
    if (!stored) {
        appLog(u"输入法"_s, stored.error());
        return;
    }
    bool unknown = false;
    // An empty stored name skips asking the switcher which methods are installed.
    const QStringList installed = stored.value().isEmpty() ? QStringList() : m_switcher->available();
    // usable() returns the name to apply and sets `unknown` when the stored name is not installed.
    m_preference = InputMethodPreference::usable(stored.value(), installed, &unknown);
    if (unknown)
        appLog(u"输入法"_s, u"输入法〖%1〗未安装, 按无处理 (%2)"_s.arg(stored.value(), m_switcher->backendName()));
    // Every text field of the main window, including those created later.
    qApp->installEventFilter(this);
}

bool InputMethodModule::isTextField(QObject *object)
{
    if (qobject_cast<QLineEdit *>(object) || qobject_cast<QPlainTextEdit *>(object) ||
        qobject_cast<QTextEdit *>(object) || qobject_cast<QAbstractSpinBox *>(object))
        return true;
    const auto *combo = qobject_cast<QComboBox *>(object);
    return combo && combo->isEditable();
}

bool InputMethodModule::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus reaching a text field in the shell's window, with a non-empty preference,
    // activates the method.
    if (event->type() == QEvent::FocusIn && !m_preference.isEmpty() && m_shell && isTextField(watched)) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() == m_shell->dialogParent()->window())
            m_switcher->activate(m_preference);
    }
    // Always false, so the filter never swallows an event.
    return false;
}

void InputMethodModule::openDialog()
{
    if (!m_shell)
        return;
    if (!m_dialog) {
        m_dialog = new InputMethodDialog(
            *m_switcher, m_shell->prompt(),
            [this](const QString &name) {
                // An empty name clears the preference, which stops focus switching without
                // activating anything.
                m_preference = name;
                if (!name.isEmpty())
                    m_switcher->activate(name);
            },
            [this](const QString &name) {
                const Status st = InputMethodPreference(m_dm ? m_dm->mainconnect() : nullptr)
                                      .write(m_shell->context().staffNumber, name);
                if (!st)
                    appLog(u"输入法"_s, st.error());
                // An empty text reports success; on failure the error is logged and also returned
                // for the dialog to show.
                return st ? QString() : st.error();
            },
            m_shell->dialogParent());
    }
    // Each time the dialog opens, the list is refilled from the switcher.
    m_dialog->reload();
    m_dialog->show();
    m_dialog->raise();
}

} // namespace usws

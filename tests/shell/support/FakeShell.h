/*
 * Implements WorkstationShell over a plain widget so a module can be created, shown and closed
 * without the main window. addModule runs onCreate at once; the test then calls firstShow and
 * exitInOrder to drive the remaining hooks in the order modules were added, and the destructor
 * runs onDestroy. Commands and top menus are made on first request and cached by name, so every
 * caller asking for one caption gets the same object. The context and prompt are borrowed and must
 * outlive the shell; case-saved state is written straight into the context.
 */
#pragma once

// A small stand-in for the main window, so that a module can be tried
// without the whole arrangement: plain status panes, the real right panel and
// patient page, commands made on first use, and the module hooks run by hand.

#include "shell/NewPatientPage.h"
#include "shell/RightPanel.h"
#include "shell/WorkstationModule.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace usws::testing {

class FakeShell final : public QWidget, public WorkstationShell
{
public:
    FakeShell(WorkstationContext &context, UserPrompt &prompt)
        : m_context(context)
        , m_prompt(prompt)
        , m_events(new ShellEvents(this))
    {
        auto *layout = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        m_newPatient = new NewPatientPage(0, QSize(640, 480), this);
        // The report page is not placed in the layout; it is reached only through reportPage().
        m_reportPage = new QWidget(this);
        m_reportPage->setLayout(new QVBoxLayout);
        m_right = new RightPanel(this);
        row->addWidget(m_newPatient);
        row->addWidget(m_right);
        layout->addLayout(row);
        m_status = new QStatusBar(this);
        m_user = new QLabel(m_status);
        m_lock = new QLabel(m_status);
        m_count = new QLabel(m_status);
        // Parented to the status bar but, unlike the other three panes, not added to it.
        m_screenState = new QLabel(m_status);
        m_status->addWidget(m_user);
        m_status->addWidget(m_lock);
        m_status->addWidget(m_count);
        layout->addWidget(m_status);
        // Four blank 16x16 images, so statusBitmap indices 0 to 3 are valid; other indices are not
        // checked.
        for (QPixmap &p : m_bitmaps)
            p = QPixmap(16, 16);
    }
    // onDestroy runs for each module even if exitInOrder was never called.
    ~FakeShell() override
    {
        for (auto &m : m_modules)
            m->onDestroy(*this);
    }

    void addModule(std::unique_ptr<WorkstationModule> module)
    {
        module->onCreate(*this);
        m_modules.push_back(std::move(module));
    }
    void firstShow()
    {
        show();
        for (auto &m : m_modules)
            m->onFirstShow(*this);
    }
    // Every module gets onExit before any module gets onClose.
    void exitInOrder()
    {
        for (auto &m : m_modules)
            m->onExit(*this);
        for (auto &m : m_modules)
            m->onClose(*this);
    }

    bool caseSaved() const { return m_context.caseSaved; }
    int casePagesEnabled() const { return m_casePagesEnabled; }
    QString caption() const { return m_caption; }

    WorkstationContext &context() override { return m_context; }
    UserPrompt &prompt() override { return m_prompt; }
    ShellEvents &events() override { return *m_events; }
    QAction *command(const QString &caption) const override
    {
        // operator[] inserts a null entry for a new caption, which is filled through the
        // reference; the const_cast lets a const method parent the action to this shell.
        QAction *&a = m_commands[caption];
        if (!a) {
            a = new QAction(caption, const_cast<FakeShell *>(this));
            // Disabled until provideCommand serves it, so an unserved command looks unavailable.
            a->setEnabled(false);
        }
        return a;
    }
    void provideCommand(const QString &caption, std::function<void()> handler) override
    {
        QAction *a = command(caption);
        a->setEnabled(true);
        // Each call adds another connection, so providing one caption twice runs both handlers.
        QObject::connect(a, &QAction::triggered, this, [handler] { handler(); });
    }
    QMenu *topMenu(const QString &title) const override
    {
        QMenu *&m = m_menus[title];
        if (!m)
            m = new QMenu(title, const_cast<FakeShell *>(this));
        return m;
    }
    QWidget *dialogParent() override { return this; }
    void setCaption(const QString &caption) override { m_caption = caption; }
    QStatusBar *statusBar() const override { return m_status; }
    QLabel *userPane() const override { return m_user; }
    QLabel *lockPane() const override { return m_lock; }
    QLabel *imageCountPane() const override { return m_count; }
    QLabel *screenStatePane() const override { return m_screenState; }
    const QPixmap &statusBitmap(int index) const override { return m_bitmaps[index]; }
    RightPanel *rightPanel() const override { return m_right; }
    NewPatientPage *newPatientPage() const override { return m_newPatient; }
    QWidget *reportPage() const override { return m_reportPage; }
    void setCaseSaved(bool saved) override { m_context.caseSaved = saved; }
    // Counts calls rather than holding a flag, so tests can see repeated enabling.
    void enableCasePages() override { ++m_casePagesEnabled; }

private:
    WorkstationContext &m_context;
    UserPrompt &m_prompt;
    ShellEvents *m_events;
    std::vector<std::unique_ptr<WorkstationModule>> m_modules;
    // Mutable because the const methods command() and topMenu() fill these caches.
    mutable QHash<QString, QAction *> m_commands;
    mutable QHash<QString, QMenu *> m_menus;
    QPixmap m_bitmaps[4];
    NewPatientPage *m_newPatient = nullptr;
    QWidget *m_reportPage = nullptr;
    RightPanel *m_right = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_user = nullptr;
    QLabel *m_lock = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_screenState = nullptr;
    QString m_caption;
    int m_casePagesEnabled = 0;
};

} // namespace usws::testing

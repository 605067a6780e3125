#pragma once

#include "WorkstationContext.h"

#include <QMainWindow>
#include <QPixmap>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

namespace usws {

class UserPrompt;
class WorkstationModule;

// The main window: its creation reads the start-up settings and prepares the
// shell; later subsystems join through WorkstationModule hooks.
class Tmainform : public QMainWindow
{
    Q_OBJECT

public:
    Tmainform(WorkstationContext &context, UserPrompt &prompt, QWidget *parent = nullptr);
    ~Tmainform() override;

    void addModule(std::unique_ptr<WorkstationModule> module);
    // Runs the creation steps of the modules added so far.
    void createModules();

    WorkstationContext &context() { return m_context; }
    UserPrompt &prompt() { return m_prompt; }

    // The exit command "退出": asks, then ends the program in order.
    void exitCommand();
    // The orderly end without the question (allowed close, SIGTERM, session end).
    void shutdownInOrder();
    bool isShuttingDown() const { return m_shuttingDown; }

    void setCaseSaved(bool saved) { m_context.caseSaved = saved; }

    // Widgets the modules fill.
    QToolBar *mainToolBar() const { return m_toolBar; }
    QAction *exitAction() const { return m_exitAction; }
    QAction *aboutAction() const { return m_aboutAction; }
    QComboBox *reportTitleBox() const { return m_reportTitleCbx; }
    QComboBox *statusReportTitleBox() const { return m_reportTitleCbxStatus; }
    QLabel *screenStatePane() const { return m_screenState; }
    QLabel *userPane() const { return m_userPane; }
    QLabel *capHintImage() const { return m_capHint; }
    QWidget *extraTextPanel() const { return m_extraPanel; }
    const QPixmap &statusBitmap(int index) const { return m_statusBitmaps[index]; }

    // Status bitmaps in load order: "红采.bmp", "灰采.bmp", "红写.bmp", "灰写.bmp".
    static QStringList statusBitmapNames();

Q_SIGNALS:
    void shutdownFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildShell();
    void runCreationSteps();
    void loadStatusBitmaps();
    void applyToolbarSettings();
    void applyBranding();
    void fillReportTitles();
    void connectServerShare();
    void firstShow();
    void runExitSteps();

    WorkstationContext &m_context;
    UserPrompt &m_prompt;
    std::vector<std::unique_ptr<WorkstationModule>> m_modules;
    size_t m_createdModules = 0;
    bool m_shownOnce = false;
    bool m_shuttingDown = false;

    QPixmap m_statusBitmaps[4];
    QToolBar *m_toolBar = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QComboBox *m_reportTitleCbx = nullptr;
    QComboBox *m_reportTitleCbxStatus = nullptr;
    QLabel *m_screenState = nullptr;
    QLabel *m_userPane = nullptr;
    QLabel *m_capHint = nullptr;
    QWidget *m_extraPanel = nullptr;
    QLabel *m_extraPanelCaption = nullptr;
};

} // namespace usws

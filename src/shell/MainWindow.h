#pragma once

#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QPixmap>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;

namespace usws {

class NewPatientPage;
class RightPanel;
class UserPrompt;
class WorkstationModule;

// The main window: its creation reads the start-up settings and builds the
// arrangement; later subsystems join through WorkstationModule hooks and
// enable the commands they implement.
class MainWindow final : public QMainWindow, public WorkstationShell
{
    Q_OBJECT

public:
    MainWindow(WorkstationContext &context, UserPrompt &prompt, QWidget *parent = nullptr);
    ~MainWindow() override;

    void addModule(std::unique_ptr<WorkstationModule> module);
    // Runs the creation steps of the modules added so far.
    void createModules();

    WorkstationContext &context() override { return m_context; }
    UserPrompt &prompt() override { return m_prompt; }
    ShellEvents &events() override { return *m_events; }

    // The exit command "退出": asks, then ends the program in order.
    void exitCommand();
    // The orderly end without the question (allowed close, SIGTERM, session end).
    void shutdownInOrder();
    bool isShuttingDown() const { return m_shuttingDown; }

    void setCaseSaved(bool saved) override { m_context.caseSaved = saved; }

    // A command of the menus and tool bars by its caption ("保存", "前台采集").
    QAction *command(const QString &caption) const override { return m_commands.value(caption); }
    void provideCommand(const QString &caption, std::function<void()> handler) override;
    QMenu *topMenu(const QString &title) const override;
    QWidget *dialogParent() override { return this; }
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
    QStatusBar *statusBar() const override { return QMainWindow::statusBar(); }

    QToolBar *mainToolBar() const { return m_toolBar; }
    QAction *exitAction() const { return command(QStringLiteral("退出")); }
    QAction *aboutAction() const { return m_aboutAction; }
    QComboBox *reportTitleBox() const { return m_reportTitleCbx; }
    QComboBox *statusReportTitleBox() const { return m_reportTitleCbxStatus; }
    QComboBox *reportFormatBox() const { return m_rptFmt; }
    QLabel *screenStatePane() const override { return m_screenState; }
    QLabel *userPane() const override { return m_userPane; }
    QLabel *workRoomPane() const { return m_workRoomPane; }
    QLabel *lockPane() const override { return m_lockPane; }
    QLabel *imageCountPane() const override { return m_countPane; }
    QLabel *capHintImage() const;
    QWidget *extraTextPanel() const { return m_extraPanel; }
    QTabWidget *mainPages() const { return m_mainpage; }
    NewPatientPage *newPatientPage() const override { return m_newPatient; }
    QWidget *reportPage() const override { return m_reportPage; }
    RightPanel *rightPanel() const override { return m_right; }
    QSplitter *mainSplitter() const { return m_splitter; }
    const QPixmap &statusBitmap(int index) const override { return m_statusBitmaps[index]; }

    // Status bitmaps in load order: "红采.bmp", "灰采.bmp", "红写.bmp", "灰写.bmp".
    static QStringList statusBitmapNames();
    // Text for commands whose subsystem is not part of this build yet.
    static QString notAvailableHint();
    // Right-hand pages that need a case.
    static QStringList casePages();

    // A case exists: the report-side pages become usable.
    void enableCasePages() override;

    // The page switch "报告页面" / "显示视频".
    void toggleReportPage();
    bool reportPageShown() const { return m_reportPageShown; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QAction *addCommand(QWidget *owner, const QString &caption, const QString &objectName = {});
    QMenu *addDropDown(const QString &caption, const QStringList &items);
    void buildMenus();
    void buildToolBars();
    void buildCentre();
    void buildStatusBar();
    void runCreationSteps();
    void loadStatusBitmaps();
    void applyToolbarSettings();
    void applyBranding();
    void fillReportTitles();
    void connectServerShare();
    void firstShow();
    void runExitSteps();
    void saveSplitterPosition(int position);

    WorkstationContext &m_context;
    UserPrompt &m_prompt;
    ShellEvents *m_events = nullptr;
    std::vector<std::unique_ptr<WorkstationModule>> m_modules;
    size_t m_createdModules = 0;
    bool m_shownOnce = false;
    bool m_shuttingDown = false;
    bool m_reportPageShown = false;

    QPixmap m_statusBitmaps[4];
    QMultiHash<QString, QAction *> m_commands;
    QToolBar *m_toolBar = nullptr;
    QToolBar *m_changYong = nullptr;
    QMenu *m_debugMenu = nullptr;
    QAction *m_aboutAction = nullptr;
    QCheckBox *m_houTaiCheck = nullptr;
    QComboBox *m_reportTitleCbx = nullptr;
    QComboBox *m_reportTitleCbxStatus = nullptr;
    QComboBox *m_rptFmt = nullptr;
    QLabel *m_generalPane = nullptr;
    QLabel *m_countPane = nullptr;
    QLabel *m_lockPane = nullptr;
    QLabel *m_screenState = nullptr;
    QLabel *m_userPane = nullptr;
    QLabel *m_workRoomPane = nullptr;
    QLabel *m_filePane = nullptr;
    QWidget *m_extraPanel = nullptr;
    QLabel *m_extraPanelCaption = nullptr;
    QSplitter *m_splitter = nullptr;
    QTabWidget *m_mainpage = nullptr;
    NewPatientPage *m_newPatient = nullptr;
    QWidget *m_reportPage = nullptr;
    RightPanel *m_right = nullptr;
    QTimer *m_workRoomTimer = nullptr;
    QTimer *m_resizeTimer = nullptr;
    QTimer *m_freeMemoryTimer = nullptr;
};

} // namespace usws

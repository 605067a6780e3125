/*
 * Wires the cases subsystem into the main window and runs the new-case commands. onCreate must run
 * first: it stores the shell and creates the CaseSession, which the other hooks and commands use.
 * It also registers the four new-case commands and the menu items, and connects the strip's three
 * designation buttons. newCase draws a counter, checks the right and, for kinds that open a case,
 * the guard on the current case; it then asks the session to create the case and updates the form
 * through the seam, the caption and the right panel. redrawStrip repaints the capture and write
 * marks whenever the session reports a change to the room's cases.
 */
#include "CasesModule.h"

#include "CaseNumberRuleDialog.h"
#include "CasePrompts.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "core/AppLog.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"
#include "users/LoggedInUser.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace usws {

namespace {

// Sex and age shown in the caption of every newly opened case.
const QString kNewCaseSex = QStringLiteral("女");
const QString kNewCaseAge = QStringLiteral("0");

// Default folder opener. A false result makes openCurrentCaseFolder report that no file manager
// could open the folder.
bool openWithDesktop(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

CasesModule::CasesModule(StationDatabase &dm, const LoggedInUser &user, std::unique_ptr<CasePrompts> prompts)
    : m_dm(dm)
    , m_user(user)
    , m_prompts(std::move(prompts))
    , m_openFolder(openWithDesktop)
{}

CasesModule::~CasesModule() = default;

QString CasesModule::commandCaption(NewCaseKind kind)
{
    switch (kind) {
    case NewCaseKind::Full:
        return QStringLiteral("新病例(采集+写报告)");
    case NewCaseKind::WriteOnly:
        return QStringLiteral("新病例 写报告");
    case NewCaseKind::CaptureOnly:
        return QStringLiteral("新病例 采集图像");
    case NewCaseKind::KeepStatus:
        return QStringLiteral("新病例（不改变采集+写报告状态）");
    }
    return {};
}

// Example: captionFor("Main", "A", "12", "女", "0") yields "Main        【姓名】:A  【检查号】:12  【性别】:女
// 【年龄】:0".
QString CasesModule::captionFor(const QString &mainFormCaption, const QString &name, const QString &number,
                                const QString &sex, const QString &age)
{
    return mainFormCaption + QStringLiteral("        【姓名】:") + name + QStringLiteral("  【检查号】:") + number +
           QStringLiteral("  【性别】:") + sex + QStringLiteral("  【年龄】:") + age;
}

QString CasesModule::unsavedCaseText()
{
    return QStringLiteral(
        "  当前病例操作尚未保存，请选择需要的操作:\r\n\r\n〖 是 〗  保存当前病人记录的修改!\r\n\r\n〖 否 "
        "〗  不保存当前病人记录的修改!\r\n\r\n〖 取消 〗 不作任何操作，返回当前记录！\r\n");
}

QString CasesModule::discardCaseText()
{
    return QStringLiteral(
        "真的要不保存病例的修改吗?\r\n\r\n〖 确定 〗  不保存当前病人记录的修改!继续下一步操作!\r\n\r\n〖 "
        "取消 〗  不保存当前病人记录的修改!返回当前工作状态,不进行任何操作!");
}

void CasesModule::onCreate(WorkstationShell &mf)
{
    m_shell = &mf;
    // Prompts passed to the constructor take precedence. Only without them does the module fall
    // back to the shell's prompts, which need the shell and so cannot be made before this point.
    if (!m_prompts)
        m_prompts = std::make_unique<ShellCasePrompts>(mf.prompt());
    WorkstationContext &ctx = mf.context();
    // The session is parented to the module, so Qt deletes it together with the module.
    m_session = new CaseSession(m_dm, *ctx.params, ctx.settings.stringValue(keys::WorkRoomName), this);
    connect(m_session, &CaseSession::roomCasesChanged, this, &CasesModule::redrawStrip);

    for (NewCaseKind kind :
         {NewCaseKind::Full, NewCaseKind::WriteOnly, NewCaseKind::CaptureOnly, NewCaseKind::KeepStatus})
        mf.provideCommand(commandCaption(kind), [this, kind] { newCase(kind); });

    // Menu items the main window does not build itself are added to their menus.
    const auto provide = [this, &mf](const QString &menuTitle, const QString &caption, auto handler) {
        // If the main window already has a command with this caption, the handler is attached to
        // it. Otherwise a new action is appended to the named top menu. When neither exists, the
        // command is not offered at all.
        if (mf.command(caption)) {
            mf.provideCommand(caption, handler);
        } else if (QMenu *menu = mf.topMenu(menuTitle)) {
            QAction *a = menu->addAction(caption);
            a->setObjectName(caption);
            connect(a, &QAction::triggered, this, handler);
        }
    };
    provide(QStringLiteral("文件 &F"), QStringLiteral("新病例"), [this] { newCase(NewCaseKind::Full); });
    provide(QStringLiteral("文件 &F"), QStringLiteral("打开当前病人文件夹"), [this] { openCurrentCaseFolder(); });
    provide(QStringLiteral("设置 "), QStringLiteral("超声号生成规则"), [this] { showRuleDialog(); });
    // A double click on the lock pane opens the current case folder; eventFilter below handles it.
    if (QLabel *lock = mf.lockPane())
        lock->installEventFilter(this);

    RightPanel *right = mf.rightPanel();
    // The three buttons differ only in their flags: capture only, capture and write, and write
    // only.
    connect(right->capButton(), &QPushButton::clicked, this, [this] { designateSelected(true, false); });
    connect(right->writeCapButton(), &QPushButton::clicked, this, [this] { designateSelected(true, true); });
    connect(right->writeButton(), &QPushButton::clicked, this, [this] { designateSelected(false, true); });
    // Draws the strip once now, before the session reports any change to the room's cases.
    redrawStrip();
}

void CasesModule::onFirstShow(WorkstationShell &mf)
{
    m_session->refreshRoomCases();
    // The first Full case follows after m_firstCaseDelay (3000 ms unless changed). Because the
    // shell's events object is the timer's context, the call is dropped if that object is
    // destroyed first.
    QTimer::singleShot(m_firstCaseDelay, &mf.events(), [this] { newCase(NewCaseKind::Full); });
}

void CasesModule::onExit(WorkstationShell &)
{
    // Only a positive id stands for an open case; 0 or less means there is no lock to release.
    if (m_session->CurrentCaseId > 0)
        m_session->releaseLock(m_session->CurrentCaseId, m_user.UserName);
    m_session->clearDesignations();
}

void CasesModule::onDestroy(WorkstationShell &mf)
{
    // The rule is saved only while the context still has its parameter store.
    if (mf.context().params)
        m_session->rule().save(*mf.context().params);
}

// Decides whether the open case may be left for a new one; true lets newCase continue.
bool CasesModule::guardOpenCase()
{
    WorkstationContext &ctx = m_shell->context();
    ConfigStore &params = *ctx.params;
    const bool forceAutoSave = storedBool(params, keys::ForceAutoSave);
    // With forced auto-save, the check applies once the session has saved at least once and the
    // seam provides the name. It only tests required fields: an empty name (a name of spaces
    // counts, since it is trimmed), the name 未命名, or an empty number refuses. Anything else passes
    // without asking to save.
    if (forceAutoSave && m_session->SaveCount > 0 && m_form.patientName) {
        const QString name = m_form.patientName().trimmed();
        const QString number = m_form.patientNumber ? m_form.patientNumber().trimmed() : QString();
        QString refusal;
        if (name.isEmpty())
            refusal = QStringLiteral(
                "  因患者姓名没输入没有输入,此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再新建病例,"
                "否则无法新建病例!");
        else if (name == QStringLiteral("未命名"))
            refusal =
                QStringLiteral("  因患者姓名=\"未命名\",此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再新建病例,"
                               "否则无法新建病例!");
        else if (number.isEmpty())
            refusal =
                QStringLiteral("  因患者\"门/住号\"没有输入,此病例数据无法保存! \r\n点\"确定\"后,修改病例内容后再新建病"
                               "例,否则无法新建病例!");
        if (!refusal.isEmpty()) {
            m_prompts->inform(QStringLiteral("提示"), refusal);
            return false;
        }
        return true;
    }
    // Before the first case, or when nothing is unsaved, there is nothing to ask.
    if (m_session->NoCaseYet || ctx.caseSaved)
        return true;
    switch (m_prompts->askSave(QStringLiteral("病例保存"), unsavedCaseText())) {
    case CasePrompts::SaveAnswer::Cancel:
        return false;
    case CasePrompts::SaveAnswer::Yes: {
        // The edits must be safe before the form is cleared.
        const Status saved = m_form.save ? m_form.save() : Status::failure(QStringLiteral("病例保存功能尚未提供"));
        if (!saved) {
            appLog(QStringLiteral("病例保存"), QStringLiteral("new case stopped: %1").arg(saved.error()));
            // Without a save function the failure is only reported and the new case stops. When a
            // real save failed, the user decides instead: answering no keeps the edits and stops
            // the new case, and answering yes discards them and continues.
            if (!m_form.save) {
                m_prompts->inform(QStringLiteral("病例保存"), saved.error());
                return false;
            }
            // The save told why; the edits stay unless the user gives them up.
            const bool discard = m_shell->prompt().askYesNo(QStringLiteral("病例保存"),
                                                            QStringLiteral("保存失败，是否放弃修改？"), false);
            appLog(QStringLiteral("病例保存"), discard ? QStringLiteral("修改已放弃") : QStringLiteral("保留修改"));
            return discard;
        }
        return true;
    }
    case CasePrompts::SaveAnswer::No:
        // Choosing not to save still needs a second confirmation; cancelling it keeps the current
        // case.
        return m_prompts->confirm(QStringLiteral("提示"), discardCaseText());
    }
    // Reached only for a value outside the three answers, which counts as a refusal.
    return false;
}

bool CasesModule::newCase(NewCaseKind kind)
{
    // m_busy turns away a call made while another is still running. finish clears it and emits
    // newCaseFinished on every exit path.
    if (!m_shell || m_busy)
        return false;
    m_busy = true;
    const auto finish = [this](bool created) {
        m_busy = false;
        Q_EMIT newCaseFinished(created);
        return created;
    };
    const QString caption = commandCaption(kind);
    // Kinds that do not open a case skip the guard, the form update and the caption, and only
    // bring today's list forward.
    const bool opens = NewCaseService::opensCase(kind);
    // The number is drawn first: the counter moves on even when the command
    // is refused or cancelled below.
    ++m_session->CaseOpenCount;
    const int counter = m_session->drawCounter();
    if (!checkRight(m_user, Right::DengJi, caption)) {
        m_prompts->inform(noRightCaption(), noRightText());
        return finish(false);
    }
    if (kind == NewCaseKind::Full)
        ++m_session->CaseOpenCount;
    if (opens && !guardOpenCase())
        return finish(false);

    // The connection is checked after the guard, so a save chosen there has already run before a
    // lost connection stops the command.
    const Status connection = m_dm.checkConnection();
    if (!connection) {
        m_prompts->inform(QStringLiteral("提示"), connection.error());
        return finish(false);
    }
    const Result<NewCaseOutcome> made = m_session->createCase(kind, counter, m_user.UserName, {});
    if (!made) {
        m_prompts->inform(QStringLiteral("提示"), made.error());
        return finish(false);
    }
    const NewCaseOutcome &out = made.value();
    // A folder that could not be created is reported, but the created case stays.
    if (!out.folderCreated)
        m_prompts->inform(QStringLiteral("提示"), NewCaseService::folderFailedText());

    WorkstationShell &mf = *m_shell;
    WorkstationContext &ctx = mf.context();
    ctx.caseTouchedSinceStart = true;
    if (opens) {
        if (m_form.showNewCase)
            m_form.showNewCase(out);
        mf.setCaseSaved(true);
        // With automatic numbering the caption shows the new csid; otherwise it shows 0.
        const QString shownNumber = m_session->rule().AutoIncrement ? out.csid : QStringLiteral("0");
        mf.setCaption(captionFor(ctx.branding.mainFormCaption, out.name, shownNumber, kNewCaseSex, kNewCaseAge));
        appLog(QStringLiteral("新建病例"), caption + QLatin1Char(' ') + out.csid);
        if (QWidget *page = mf.rightPanel()->page(RightPanel::Page::PatientForm))
            mf.rightPanel()->pages()->setCurrentWidget(page);
        // A write-only case is saved at once. A failure is only logged, and the case stays open in
        // the form.
        if (kind == NewCaseKind::WriteOnly && m_form.save) {
            const Status saved = m_form.save();
            if (!saved)
                appLog(QStringLiteral("病例保存"), saved.error());
        }
    } else if (QWidget *page = mf.rightPanel()->page(RightPanel::Page::TodayList)) {
        mf.rightPanel()->pages()->setCurrentWidget(page);
    }
    redrawStrip();
    return finish(true);
}

void CasesModule::redrawStrip()
{
    // Before onCreate there is neither shell nor session, so there is nothing to draw.
    if (!m_shell || !m_session)
        return;
    RightPanel *right = m_shell->rightPanel();
    const PatientInfo &cap = m_session->captureCase;
    const PatientInfo &write = m_session->writingCase;
    right->patientName()->setText(cap.PatientName);
    right->imageCount()->setText(QString::number(cap.ImageCount));
    // The marks tell whether the case open in the form is the room's
    // capture case and its writing case.
    const qint64 open = m_session->CurrentCaseId;
    const bool capturing = open > 0 && cap.CaseId == open;
    const bool writing = open > 0 && write.CaseId == open;
    // Status bitmaps 0 and 1 are the capture mark on and off; 2 and 3 are the write mark on and
    // off.
    const QPixmap &capMark = m_shell->statusBitmap(capturing ? 0 : 1);
    const QPixmap &writeMark = m_shell->statusBitmap(writing ? 2 : 3);
    QLabel *hint = right->capHint();
    // When neither bitmap exists, the hint falls back to text: 采, 写, both, or nothing when the
    // open case is neither.
    if (capMark.isNull() && writeMark.isNull()) {
        hint->setPixmap({});
        hint->setText((capturing ? QStringLiteral("采") : QString()) + (writing ? QStringLiteral("写") : QString()));
    } else {
        // Example: a write mark 20×16 and a capture mark 16×16 give a 36×16 pixmap, with the
        // capture mark drawn at x 20. A null mark has width 0 and leaves no gap.
        QPixmap both(capMark.width() + writeMark.width(), qMax(capMark.height(), writeMark.height()));
        both.fill(Qt::transparent);
        QPainter p(&both);
        p.drawPixmap(0, 0, writeMark);
        p.drawPixmap(writeMark.width(), 0, capMark);
        p.end();
        hint->setPixmap(both);
    }
    hint->setToolTip(QStringLiteral("采集: %1  写报告: %2").arg(cap.CaseNumber, write.CaseNumber));
    // The two flags are also stored as dynamic properties, so they can be read without looking at
    // the pixmap.
    hint->setProperty("capturing", capturing);
    hint->setProperty("writing", writing);
}

void CasesModule::designateSelected(bool capture, bool writing)
{
    // The case selected in today's list wins. Without that seam the open case is used, and an id
    // of 0 or less does nothing.
    const qint64 id = m_form.selectedCaseId ? m_form.selectedCaseId() : m_session->CurrentCaseId;
    if (id <= 0)
        return;
    m_session->designate(id, capture, writing);
}

void CasesModule::openCurrentCaseFolder()
{
    const QString caption = QStringLiteral("打开当前病人文件夹");
    if (!checkRight(m_user, Right::InAndOut, caption)) {
        m_prompts->inform(noRightCaption(), noRightText());
        return;
    }
    // Each failure is both logged and shown: no current folder, a path that is not an existing
    // directory, or an opener that returns false.
    const Result<QString> folder = m_session->currentCaseFolder();
    if (!folder) {
        appLog(caption, folder.error());
        m_prompts->inform(caption, folder.error());
        return;
    }
    if (!QFileInfo(folder.value()).isDir()) {
        appLog(caption, QStringLiteral("missing: %1").arg(folder.value()));
        m_prompts->inform(caption, QStringLiteral("文件夹不存在: ") + folder.value());
        return;
    }
    if (!m_openFolder(folder.value())) {
        appLog(caption, QStringLiteral("cannot open %1").arg(folder.value()));
        m_prompts->inform(caption,
                          QStringLiteral("无法打开文件夹 %1：系统中没有可用的文件管理器。").arg(folder.value()));
    }
}

void CasesModule::showRuleDialog()
{
    if (!checkRight(m_user, Right::SysSetup, QStringLiteral("超声号生成规则"))) {
        m_prompts->inform(noRightCaption(), noRightText());
        return;
    }
    // The dialog starts from the session's rule and writes back only through applyRule and
    // resetCounter. The dialog itself lives on the stack and is gone when this function returns.
    CaseNumberRuleDialog dialog(
        m_session->rule(), [this](const CaseNumberRule &rule) { return m_session->applyRule(rule); },
        [this] { return m_session->resetCounter(); }, m_shell->dialogParent());
    dialog.exec();
}

void CasesModule::initialiseCaseNumber()
{
    if (!checkRight(m_user, Right::SysSetup, QStringLiteral("初始化超声号"))) {
        m_prompts->inform(noRightCaption(), noRightText());
        return;
    }
    // Unlike 重置 in the dialog, this resets the counter without any question; only a failure is
    // shown.
    const Status s = m_session->resetCounter();
    if (!s)
        m_prompts->inform(QStringLiteral("初始化超声号"), s.error());
}

bool CasesModule::eventFilter(QObject *watched, QEvent *event)
{
    // Only double clicks on the lock pane are consumed; every other event continues to its target.
    if (m_shell && watched == m_shell->lockPane() && event->type() == QEvent::MouseButtonDblClick) {
        openCurrentCaseFolder();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace usws

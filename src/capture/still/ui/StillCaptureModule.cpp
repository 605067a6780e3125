/*
 * Ties the still-capture controller, the captured strip and the case session into the "前台采集"
 * command. onCreate puts the strip into the right panel and, only when the backend provider yields
 * a device, creates the controller and beep and registers the command. followCase() keeps the
 * strip on the session's current case, reloading from the case folder whenever the case id
 * changes. A capture passes checks for a busy controller, a current case, the split capture case,
 * a lock held by another user, a full strip and the folder before the controller is triggered; its
 * stillStored signal comes back to stored(), which adds a thumbnail only for a still inside the
 * strip's folder.
 */
#include "StillCaptureModule.h"

#include "CapturedStrip.h"
#include "StripThumbnail.h"
#include "capture/CaptureBackend.h"
#include "capture/still/CaptureBeep.h"
#include "capture/still/CaseLockTest.h"
#include "capture/still/StillFiles.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasesModule.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/RightPanel.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace usws {

// The provider is called once, in onCreate(), and may return null, which leaves the module without
// capture.
StillCaptureModule::StillCaptureModule(BackendProvider backend, CasesModule &cases)
    : m_backend(std::move(backend))
    , m_cases(cases)
{}

// The lambda keeps the address of backend, so that object must still exist when onCreate() calls
// the provider.
StillCaptureModule::StillCaptureModule(CaptureBackend &backend, CasesModule &cases)
    : StillCaptureModule([b = &backend] { return b; }, cases)
{}

StillCaptureModule::~StillCaptureModule() = default;

QString StillCaptureModule::noCaseText()
{
    return QStringLiteral("没有当前病例，不能采集图像!");
}

QString StillCaptureModule::folderErrorText()
{
    return QStringLiteral("图像路径出错");
}

QString StillCaptureModule::countText(int count)
{
    return QStringLiteral("共 ") + QString::number(count) + QStringLiteral("幅");
}

void StillCaptureModule::onCreate(WorkstationShell &mainWindow)
{
    m_shell = &mainWindow;
    WorkstationContext &ctx = mainWindow.context();
    // The strip shows the open case's stills whether or not a device exists.
    m_strip = new CapturedStrip;
    // The strip clamps a negative stored count to 0.
    m_strip->setCapacity(storedInt(*ctx.params, keys::CapCount));
    m_strip->setBufferFolder(ctx.station.file(QStringLiteral("houtaiCap")));
    m_strip->setDeletedMarker(QPixmap(ctx.station.file(QStringLiteral("backimage\\resyle.jpg"))));
    // Without that page the strip is never added to a layout and has no parent; the rest of
    // onCreate still runs.
    if (QWidget *page = mainWindow.rightPanel()->page(RightPanel::Page::CapturedImages)) {
        // A layout is created only when the page has none; otherwise the strip joins the existing
        // one.
        if (!page->layout())
            new QVBoxLayout(page);
        page->layout()->addWidget(m_strip);
    }
    // Added before the device check, so the option exists even without a capture device.
    addShowAfterCaptureOption();
    connect(m_strip, &CapturedStrip::countChanged, this, [this](int n) {
        if (m_shell)
            m_shell->imageCountPane()->setText(countText(n));
    });
    connect(m_strip, &CapturedStrip::message, this, [this](const QString &, const QString &text) { warn(text); });
    connect(m_strip, &CapturedStrip::enlargeRequested, this, &StillCaptureModule::showEnlarged);

    CaptureBackend *backend = m_backend ? m_backend() : nullptr;
    if (!backend) {
        // "前台采集" stays disabled.
        appLog(QStringLiteral("采集"), QStringLiteral("没有采集设备，不能采集图像"));
        return;
    }
    m_controller = new StillCaptureController(*backend, ctx.station.root(), this);
    m_controller->setCropRect(readCropRect(*ctx.params));
    // A stored height of 0 is not an error: the crop step then keeps the whole frame.
    if (m_controller->cropRect().height() <= 0)
        appLog(QStringLiteral("采集"), QStringLiteral("采集区域的高度为 0，按整幅图像保存"));
    m_beep = new CaptureBeep(ctx.station.root(), this);
    m_beep->setEnabled(storedBool(*ctx.params, keys::CapBeep));
    m_beep->setUseSoundFile(storedBool(*ctx.params, keys::BeepUseSpeaker));
    connect(m_controller, &StillCaptureController::stillStored, this, &StillCaptureModule::stored);
    connect(m_controller, &StillCaptureController::captureFailed, this, &StillCaptureModule::warn);

    // The command is registered only on this path, so without a device it is never provided.
    mainWindow.provideCommand(QStringLiteral("前台采集"), [this] { captureCommand(); });
}

void StillCaptureModule::onFirstShow(WorkstationShell &)
{
    followCase();
}

void StillCaptureModule::followCase()
{
    CaseSession *session = m_cases.session();
    if (!session)
        return;
    // Connected once; later calls come from roomCasesChanged and would otherwise stack duplicate
    // connections that rerun followCase() for each signal.
    if (!m_sessionConnected) {
        m_sessionConnected = true;
        connect(session, &CaseSession::roomCasesChanged, this, &StillCaptureModule::followCase);
    }
    // An unchanged case id returns here, so repeated room signals never reload the strip.
    if (session->CurrentCaseId == m_stripCaseId)
        return;
    m_stripCaseId = session->CurrentCaseId;
    m_stripFolder.clear();
    // No current case: the strip empties and m_stripFolder stays empty, so a capture into the
    // current case is refused.
    if (m_stripCaseId <= 0) {
        m_strip->clearStrip();
        return;
    }
    const Result<QString> folder = session->currentCaseFolder();
    if (folder && !folder.value().isEmpty()) {
        m_stripFolder = folder.value();
        m_strip->reloadStrip(m_stripFolder);
    } else {
        appLog(QStringLiteral("采集"), folderErrorText() + QStringLiteral(" ") + (folder ? QString() : folder.error()));
        m_strip->clearStrip();
    }
}

void StillCaptureModule::captureCommand()
{
    if (!m_shell || !m_controller)
        return;
    // A busy controller gets an empty folder so that it refuses and logs the trigger itself.
    if (m_controller->isBusy()) {
        // Refused and logged by the controller; no box, so a held trigger
        // cannot stack messages.
        m_controller->trigger(QString());
        return;
    }
    // Brings the strip up to date first, so m_stripFolder matches the case checked below.
    followCase();
    CaseSession *session = m_cases.session();
    if (!session || session->CurrentCaseId <= 0) {
        warn(noCaseText());
        return;
    }
    // In split mode the room's capture case is refreshed and, when it differs from the open case,
    // the still goes to that case's folder and the strip is left alone; when it is the open case
    // the normal path continues.
    if (storedBool(*m_shell->context().params, keys::SplitCaptureAndReport)) {
        // Capture and writing split: the still goes to the room's capture case.
        session->refreshRoomCases();
        const PatientInfo cap = session->captureCase;
        appLog(QStringLiteral("[多态采集]"), QStringLiteral(" name:") + cap.PatientName + QStringLiteral(" accnu:") +
                                                 cap.CaseNumber + QStringLiteral(" path:") + cap.ImageFolder);
        if (cap.CaseId <= 0) {
            warn(noCaseText());
            return;
        }
        if (cap.CaseId != session->CurrentCaseId) {
            captureIntoCase(cap.CaseId, cap.ImageFolder);
            return;
        }
    }
    // The lock is checked before the full and folder checks, so a held case warns with
    // caseHeldText() first.
    if (heldByOther(session->CurrentCaseId))
        return;
    if (m_strip->isFull()) {
        warn(CapturedStrip::fullText());
        return;
    }
    if (m_stripFolder.isEmpty()) {
        warn(folderErrorText());
        return;
    }
    const Status started = m_controller->trigger(m_stripFolder);
    if (!started)
        warn(captureFailedText(started.error()));
}

// Returns false, letting the capture go ahead, when there is no database or shell or when the lock
// query fails; it warns only when the query says the case is held.
bool StillCaptureModule::heldByOther(qint64 caseId)
{
    CaseSession *session = m_cases.session();
    Database *db = session ? session->dm().mainconnect() : nullptr;
    if (!db || !m_shell)
        return false;
    const Result<bool> held = caseHeldByOtherUser(*db, caseId, m_shell->context().userName);
    if (!held) {
        // An unreachable database must not cost the doctor the picture.
        appLog(QStringLiteral("采集"), QStringLiteral("锁定检查失败: ") + held.error());
        return false;
    }
    if (held.value())
        warn(caseHeldText());
    return held.value();
}

void StillCaptureModule::captureIntoCase(qint64 caseId, const QString &folder)
{
    if (!m_controller)
        return;
    if (m_controller->isBusy()) {
        m_controller->trigger(QString());
        return;
    }
    // No strip-capacity check here: the strip holds the open case's stills, not this one's.
    if (caseId <= 0) {
        warn(noCaseText());
        return;
    }
    if (folder.isEmpty()) {
        warn(folderErrorText());
        return;
    }
    if (heldByOther(caseId))
        return;
    // The OtherCase kind marks a still stored outside the open case.
    const Status started = m_controller->trigger(folder, StillStorePath::OtherCase);
    if (!started)
        warn(captureFailedText(started.error()));
}

// The still's directory is compared with the strip folder in absolute form: a still at
// /data/c1/c1234561.jpg goes on the strip when m_stripFolder is /data/c1, otherwise only the beep
// and the room refresh happen.
void StillCaptureModule::stored(const StoredStill &still)
{
    if (!m_shell)
        return;
    // The case may have changed while the still was encoded: it belongs to
    // the strip only when it is in the strip's folder.
    if (m_stripFolder.isEmpty() ||
        QFileInfo(still.path).absolutePath() != QFileInfo(m_stripFolder).absoluteFilePath()) {
        m_beep->play();
        // Another case's still: its count in the status strip moves on.
        if (CaseSession *session = m_cases.session())
            session->refreshRoomCases();
        return;
    }
    const Result<StripThumbnail *> added = m_strip->addStill(still.path, still.thumbnail);
    // A full strip refuses the still: the warning is shown and neither the unsaved flag nor the
    // beep follows.
    if (!added) {
        warn(added.error());
        return;
    }
    // The new still leaves the open case unsaved.
    m_shell->setCaseSaved(false);
    m_beep->play();
    // The first still of a case may go straight into print box 1.
    if (m_strip->count() == 1 && storedBool(*m_shell->context().params, keys::FirstImageToPrintBox))
        m_strip->sendToPrintBox(0, 1);
    // The room's capture case may be this one: its count in the status strip moves on too.
    if (CaseSession *session = m_cases.session())
        session->refreshRoomCases();
    // Brings the captured-images page to the front of the right panel when the setting is on.
    if (storedBool(*m_shell->context().params, keys::AfterCapShowStrip)) {
        if (QWidget *page = m_shell->rightPanel()->page(RightPanel::Page::CapturedImages))
            m_shell->rightPanel()->pages()->setCurrentWidget(page);
    }
}

void StillCaptureModule::addShowAfterCaptureOption()
{
    QMenu *menu = m_strip->contextMenu();
    menu->addSeparator();
    QAction *option = menu->addAction(QStringLiteral("采集图像后自动显示图像"));
    option->setObjectName(QStringLiteral("N_DisplayCapImg"));
    option->setCheckable(true);
    // The check mark is reloaded from the settings each time the menu opens, so a change made
    // elsewhere shows.
    connect(menu, &QMenu::aboutToShow, this, [this, option] {
        if (m_shell)
            option->setChecked(storedBool(*m_shell->context().params, keys::AfterCapShowStrip));
    });
    // Toggles the stored value rather than trusting the action's own checked state; a failed save
    // is only logged and the value stays changed in the store.
    connect(option, &QAction::triggered, this, [this] {
        if (!m_shell)
            return;
        ConfigStore &params = *m_shell->context().params;
        const SettingRef key = keys::AfterCapShowStrip;
        params.writeBool(key.sectionName(), key.keyName(), !storedBool(params, key));
        const Status saved = params.save();
        if (!saved)
            appLog(QStringLiteral("保存设置"), saved.error());
    });
}

void StillCaptureModule::warn(const QString &text)
{
    // Without a shell (before onCreate) warnings are dropped.
    if (m_shell)
        m_shell->prompt().warn(QStringLiteral("提示"), text);
}

void StillCaptureModule::showEnlarged(const QString &path)
{
    const QImage image(path);
    if (image.isNull()) {
        warn(QStringLiteral("无法读取图像：") + path);
        return;
    }
    auto *dialog = new QDialog(m_shell->dialogParent());
    // The dialog is shown without blocking and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("放大查看图片"));
    auto *label = new QLabel(dialog);
    // The limit is 80% of the screen's available size, or 1024 x 768 when the dialog has no
    // screen. The image is scaled only when it exceeds the limit in either direction: 1920 x 1080
    // against a 1536 x 864 limit scales to 1536 x 864, keeping its aspect ratio.
    QSize limit = dialog->screen() ? dialog->screen()->availableSize() * 0.8 : QSize(1024, 768);
    label->setPixmap(QPixmap::fromImage(image.size().boundedTo(limit) == image.size()
                                            ? image
                                            : image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    (new QVBoxLayout(dialog))->addWidget(label);
    dialog->show();
}

} // namespace usws

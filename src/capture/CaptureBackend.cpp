/*
 * Implements the back-end's public operations as thin wrappers that keep shared state and then
 * call the protected do* hooks a concrete back-end overrides. m_closed gates the hooks:
 * closeDevice runs its hook once, later host-window events are ignored, and openDevice or
 * startPreview clear the flag again. Panel-state and full-screen signals are emitted only when the
 * value actually changes.
 */
#include "CaptureBackend.h"

#include "core/AppLog.h"

#include <QFile>

namespace usws {

CaptureBackend::CaptureBackend(CaptureKind kind, const CaptureSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_kind(kind)
{}

CaptureBackend::~CaptureBackend() = default;

void CaptureBackend::openDevice()
{
    const bool firstOpening = !m_openedOnce;
    m_openedOnce = true;
    m_closed = false;
    // In demonstration mode the hook is skipped and isOpened() stays false, yet the first opening
    // still reports live video.
    if (demoMode()) {
        log(QStringLiteral("演示模式，不打开采集设备"));
    } else {
        m_opened = true;
        doOpenDevice();
    }
    // Live video counts as available once the start-up opening has run; a
    // later refused opening (Vt220) sets the state back itself.
    if (firstOpening)
        setPanelState(VideoPanelState::LiveVideo);
}

void CaptureBackend::startPreview()
{
    m_closed = false;
    doStartPreview();
}

void CaptureBackend::rescale(const QSize &panelSize)
{
    m_panelSize = panelSize;
    doRescale();
}

void CaptureBackend::freeze()
{
    doFreeze();
}

void CaptureBackend::unfreeze()
{
    doUnfreeze();
}

void CaptureBackend::toggleFullScreen()
{
    doToggleFullScreen();
}

void CaptureBackend::selectInput(int input)
{
    // Only inputs 0 to 2 exist; anything else is ignored.
    if (input < 0 || input > 2)
        return;
    doSelectInput(input);
}

Result<quint64> CaptureBackend::grabStill(const QString &bitmapPath)
{
    if (bitmapPath.isEmpty()) {
        const QString text = QStringLiteral("请输入文件名!");
        // Only the OkSeries kind shows the missing name in a message box; other kinds just get the
        // failure.
        if (m_kind == CaptureKind::OkSeries)
            showMessage(text, QString(), CaptureMessageIcon::Information);
        return Result<quint64>::failure(text);
    }
    // If an old file cannot be removed, the grab is not attempted, so an earlier picture is never
    // taken for the new one.
    if (QFile::exists(bitmapPath) && !QFile::remove(bitmapPath)) {
        const QString error = QStringLiteral("无法删除旧的图像文件 %1").arg(bitmapPath);
        log(error);
        return Result<quint64>::failure(error);
    }
    Result<quint64> result = doGrabStill(bitmapPath);
    if (!result.ok())
        log(QStringLiteral("采集图像失败: %1").arg(result.error()));
    return result;
}

int CaptureBackend::settleDelayMs() const
{
    return m_settings.capDelayMs;
}

void CaptureBackend::closeDevice()
{
    if (m_closed)
        return;
    m_closed = true;
    doCloseDevice();
    m_opened = false;
    // Full screen is left after the hook, emitting fullScreenChanged(false) for listeners.
    if (m_fullScreen)
        setFullScreen(false);
}

void CaptureBackend::hostWindowChanged()
{
    if (!m_closed)
        doHostWindowChanged();
}

void CaptureBackend::hostWindowMinimised()
{
    if (!m_closed)
        doHostWindowMinimised();
}

void CaptureBackend::hostWindowRestored()
{
    if (!m_closed)
        doHostWindowRestored();
}

void CaptureBackend::setSettingsReader(std::function<CaptureSettings()> reader)
{
    m_settingsReader = std::move(reader);
}

void CaptureBackend::rereadSettings()
{
    // Without a reader, the settings given at construction stay in force.
    if (m_settingsReader)
        m_settings = m_settingsReader();
}

void CaptureBackend::setPanelState(VideoPanelState state)
{
    if (m_panelState == state)
        return;
    m_panelState = state;
    Q_EMIT panelStateChanged(state);
}

void CaptureBackend::setFullScreen(bool on)
{
    if (m_fullScreen == on)
        return;
    m_fullScreen = on;
    Q_EMIT fullScreenChanged(on);
}

void CaptureBackend::showMessage(const QString &text, const QString &caption, CaptureMessageIcon icon)
{
    log(text);
    Q_EMIT userMessage(text, caption, icon);
}

void CaptureBackend::reportError(const QString &text)
{
    log(text);
    Q_EMIT errorOccurred(text);
}

void CaptureBackend::log(const QString &text) const
{
    appLog(QStringLiteral("视频采集(%1)").arg(captureKindName(m_kind)), text);
}

} // namespace usws

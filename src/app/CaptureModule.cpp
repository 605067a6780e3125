/*
 * Connects this run's capture back-end to the main window. onCreate builds it from the station
 * settings, routes its messages to the prompt and the status bar, places its video panel and
 * context menu on the new-patient page, and ties the status bar's input buttons to it. onFirstShow
 * starts the preview, and onDestroy closes the device.
 */
#include "CaptureModule.h"

#include "capture/CaptureBackend.h"
#include "capture/CaptureBackendFactory.h"
#include "capture/ui/CaptureMessages.h"
#include "capture/ui/VideoPanel.h"
#include "capture/ui/VideoPanelMenu.h"
#include "shell/NewPatientPage.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationShell.h"

#include <QRadioButton>
#include <QStatusBar>

namespace usws {

CaptureModule::CaptureModule(UserSource user)
    : m_user(std::move(user))
{}

CaptureModule::~CaptureModule() = default;

void CaptureModule::onCreate(WorkstationShell &form)
{
    WorkstationContext &ctx = form.context();
    m_backend = createCaptureBackend(*ctx.params, ctx.station.root());
    QStatusBar *status = form.statusBar();
    showCaptureMessagesThrough(m_backend.get(), form.prompt(), &form.events());
    // Besides the message route above, back-end errors stay in the status bar for 10000 ms, ten
    // seconds.
    QObject::connect(m_backend.get(), &CaptureBackend::errorOccurred, status,
                     [status](const QString &text) { status->showMessage(text, 10000); });

    NewPatientPage *page = form.newPatientPage();
    m_panel = new VideoPanel(m_backend.get());
    page->setVideoWidget(m_panel);

    VideoPanelMenuHooks hooks;
    hooks.user = m_user;
    hooks.prompt = &form.prompt();
    const Branding &b = ctx.branding;
    hooks.entryEnabled = {b.showSdk3000, b.showVt220, b.showOk, b.showDshow, b.showDataPath, b.showVt133, b.showVt330};
    m_menu = new VideoPanelMenu(m_backend.get(), ctx.params, hooks, m_panel);
    m_panel->setContextMenu(m_menu->menu());

    // The status bar's input buttons follow the back-end both ways.
    const QStringList inputs{QStringLiteral("AV1"), QStringLiteral("AV2"), QStringLiteral("S_Video")};
    // A button's position in the list is its input index: clicking AV2 calls selectInput(1), and
    // inputSelected(1) from the back-end checks AV2. A button missing from the status bar is
    // skipped.
    for (int i = 0; i < inputs.size(); ++i) {
        if (auto *radio = status->findChild<QRadioButton *>(inputs.at(i))) {
            radio->setEnabled(true);
            CaptureBackend *backend = m_backend.get();
            QObject::connect(radio, &QRadioButton::clicked, backend, [backend, i] { backend->selectInput(i); });
            QObject::connect(backend, &CaptureBackend::inputSelected, radio, [radio, i](int input) {
                if (input == i)
                    radio->setChecked(true);
            });
        }
    }

    // The device is opened only after every connection is made, so signals the back-end sends
    // while opening already reach the status bar and the buttons.
    m_backend->openDevice();
}

void CaptureModule::onFirstShow(WorkstationShell &)
{
    // This relies on onCreate having made the back-end; unlike onDestroy, it does not check for
    // null.
    m_backend->startPreview();
}

void CaptureModule::onDestroy(WorkstationShell &)
{
    if (m_backend)
        m_backend->closeDevice();
}

} // namespace usws

/*
 * Adds to the catalogue pages of the settings window the widgets their definitions cannot
 * describe: an image-server chooser, the HIS link file, the DICOM image-receiver and worklist
 * files, the report logo, and a test for the server share. The constructor finds each page by its
 * title and hands it to a build method. Each build method appends widgets to extraLayout() or to
 * an existing group box and registers a reloader, so the page's reload() refills them. Values go
 * either to the settings store through SettingsEditor or to companion files through
 * CompanionSettings. Connection tests run off the GUI thread through runTest.
 */
#include "PageExtras.h"

#include "CataloguePage.h"
#include "SettingsWindow.h"
#include "cases/StationDatabase.h"
#include "config/SecretStore.h"
#include "config/SettingsEditor.h"
#include "config/data/CompanionSettings.h"
#include "config/data/SettingsLists.h"
#include "core/AppLog.h"
#include "shell/ShareMount.h"
#include "shell/UserPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

// Shorthand for CataloguePage::namedButton, so the buttons carry names that tests can find.
QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    return CataloguePage::namedButton(caption, name, parent);
}

QLineEdit *line(const QString &name, QWidget *parent)
{
    auto *l = new QLineEdit(parent);
    // The object name and the accessible name are the same text, so tests and screen readers find
    // the box by one name.
    l->setObjectName(name);
    l->setAccessibleName(name);
    return l;
}

// A box with "..." that chooses a file starting in `folder`.
QWidget *fileBox(QLineEdit *edit, const QString &folder, const QString &filter, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // The edit is moved into the holder so it sits beside the browse button, whatever parent it
    // was created with.
    edit->setParent(holder);
    row->addWidget(edit, 1);
    auto *browse = new QToolButton(holder);
    browse->setText(u"..."_s);
    row->addWidget(browse);
    QObject::connect(browse, &QToolButton::clicked, holder, [edit, folder, filter, holder] {
        const QString chosen = QFileDialog::getOpenFileName(holder, {}, folder, filter);
        // A cancelled file dialog returns an empty text, which leaves the box as it was.
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return holder;
}

} // namespace

PageExtras::PageExtras(SettingsWindow &window, SettingsEditor &editor, UserPrompt &prompt, StationDatabase *dm,
                       StationPaths station, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_editor(editor)
    , m_prompt(prompt)
    , m_dm(dm)
    , m_station(std::move(station))
{
    // The logo chooser and the mount are kept as callables, and the pages reach them only through
    // these members.
    m_chooseLogo = [this] {
        return QFileDialog::getOpenFileName(&m_window, u"选择报告单logo图片"_s, m_station.root(), u"*.bmp"_s);
    };
    m_mount = [](const QString &path, const QString &user, const QString &password) {
        // Turns ShareMount's status into the form runTest expects: empty on success, the error
        // text otherwise.
        const Status st = ShareMount::mount(path, user, password);
        return st ? QString() : st.error();
    };
    // The builders use their page without a null check, so each of these titles must name a page
    // of the window.
    buildCapturePage(window.page(u"图像采集设置"_s));
    buildHisPage(window.page(u"His接口"_s));
    buildPacsPage(window.page(u"PACS"_s));
    buildHospitalPage(window.page(u"医院信息"_s));
    buildSystemPage(window.page(u"系统"_s));
}

QString PageExtras::roomName() const
{
    // The stored work-room name, which selects the image-receiver entry read from the companion
    // files.
    return m_editor.storedText(keys::WorkRoomName);
}

void PageExtras::runTest(std::function<QString()> work, const QString &success)
{
    QPointer<PageExtras> self(this);
    // `work` runs on a detached thread so the window stays responsive. It must not touch widgets,
    // which is why callers copy the texts it needs beforehand.
    std::thread([self, work = std::move(work), success] {
        const QString error = work();
        // The result comes back through a queued call on qApp, so it is handled on the GUI thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, error, success] {
                // The QPointer drops the result if PageExtras was destroyed while the test ran.
                if (!self)
                    return;
                // An empty text shows `success` and any other text shows a warning; testFinished
                // follows in both cases.
                if (error.isEmpty())
                    self->m_prompt.inform(CataloguePage::promptCaption(), success);
                else
                    self->m_prompt.warn(CataloguePage::promptCaption(), error);
                Q_EMIT self->testFinished();
            },
            Qt::QueuedConnection);
    }).detach();
}

void PageExtras::buildCapturePage(CataloguePage *page)
{
    auto *row = new QWidget(page);
    auto *grid = new QHBoxLayout(row);
    grid->addWidget(new QLabel(u"影像服务器:"_s, row));
    auto *servers = new QComboBox(row);
    servers->setObjectName(u"影像服务器"_s);
    grid->addWidget(servers, 1);
    QPushButton *save = button(u"保存"_s, u"影像服务器|保存"_s, row);
    grid->addWidget(save);
    page->extraLayout()->addWidget(row);
    // Refills the server names, then selects the stored tag; findText returns -1 for a tag that is
    // not listed, which leaves no server selected.
    page->addReloader([this, servers] {
        servers->clear();
        const Result<QStringList> names = StationLists::imageServerNames(m_dm ? m_dm->mainconnect() : nullptr);
        if (names)
            servers->addItems(names.value());
        const int at = servers->findText(m_editor.storedText(keys::OtherRecordPathTag));
        servers->setCurrentIndex(at);
    });
    // Choosing a server offers its image path as the other recording path.
    connect(servers, &QComboBox::activated, this, [this, page, servers] {
        // Without a station database there is no server to look up.
        if (!m_dm)
            return;
        const ServerImageRoot root = m_dm->serverImageRoot(servers->currentText());
        QLineEdit *path = page->findChild<QLineEdit *>(CataloguePage::editorName(keys::OtherRecordPath));
        // Only the field changes; storing it is left to its group's button. An empty image path
        // leaves the field alone.
        if (path && !root.imagePath.isEmpty())
            path->setText(root.imagePath);
    });
    connect(save, &QPushButton::clicked, this, [this, servers] {
        // The button stores only the server's name under the tag, blank if no server is selected.
        if (const Status st = m_editor.store(keys::OtherRecordPathTag, servers->currentText()); !st) {
            m_prompt.warn(CataloguePage::promptCaption(), st.error());
            return;
        }
        m_prompt.inform(CataloguePage::promptCaption(), u"保存成功!"_s);
    });
}

void PageExtras::buildHisPage(CataloguePage *page)
{
    auto *group = new QGroupBox(u"His数据库连接文件"_s, page);
    auto *grid = new QGridLayout(group);
    QLineEdit *file = line(u"His数据库连接文件"_s, group);
    grid->addWidget(fileBox(file, m_station.root(), u"*.udl"_s, group), 0, 0, 1, 3);
    QPushButton *save = button(u"保存"_s, u"His数据库连接文件|保存"_s, group);
    QPushButton *test = button(u"测试"_s, u"His数据库连接文件|测试"_s, group);
    grid->addWidget(save, 1, 1);
    grid->addWidget(test, 1, 2);
    page->extraLayout()->addWidget(group);
    // The box shows the value in the settings store, not the one in config.ini.
    page->addReloader([this, file] { file->setText(m_editor.storedText(keys::HisDBlink)); });
    connect(save, &QPushButton::clicked, this, [this, file] {
        // Both places the HIS component may read; config.ini first, so that a
        // write error stops before config.xml changes.
        const QString path = file->text().trimmed();
        if (const Status st = CompanionSettings(m_station).setHisLinkFile(path); !st) {
            m_prompt.warn(CataloguePage::promptCaption(), st.error());
            return;
        }
        if (const Status st = m_editor.store(keys::HisDBlink, path); !st)
            m_prompt.warn(CataloguePage::promptCaption(), st.error());
    });
    connect(test, &QPushButton::clicked, this, [this, file] {
        // The path and folder are copied here on the GUI thread because the test runs on another
        // thread.
        const QString path = file->text().trimmed();
        const QString dir = m_station.root();
        runTest(
            [path, dir] {
                const Status st = CompanionSettings::testLinkFile(path, dir);
                // The failure text is the fixed prefix followed by the status error.
                return st ? QString() : CompanionSettings::testFailedText() + st.error();
            },
            CompanionSettings::testSucceededText());
    });
}

void PageExtras::buildPacsPage(CataloguePage *page)
{
    // The image receiver.
    auto *receiver = new QGroupBox(u"Dicom Storage(图像接收模块)"_s, page);
    auto *rg = new QGridLayout(receiver);
    QLineEdit *ae = line(u"AE"_s, receiver);
    QLineEdit *port = line(u"PORT"_s, receiver);
    // Editable, so a name that is not among the room names can still be typed; the reloader sets
    // its text after filling the list.
    auto *station = new QComboBox(receiver);
    station->setObjectName(u"诊宝名称"_s);
    station->setEditable(true);
    QLineEdit *udl = line(u"ImageReceiver|数据连接"_s, receiver);
    // The DcmTool location is the starting folder of both .udl choosers on this page.
    const QString dcmTool = m_station.file(u"DcmTool"_s);
    rg->addWidget(new QLabel(u"AE"_s, receiver), 0, 0);
    rg->addWidget(ae, 0, 1);
    rg->addWidget(new QLabel(u"PORT"_s, receiver), 1, 0);
    rg->addWidget(port, 1, 1);
    rg->addWidget(new QLabel(u"诊宝名称"_s, receiver), 2, 0);
    rg->addWidget(station, 2, 1);
    rg->addWidget(new QLabel(u"数据连接"_s, receiver), 3, 0);
    rg->addWidget(fileBox(udl, dcmTool, u"*.udl"_s, receiver), 3, 1);
    QPushButton *save = button(u"保存"_s, u"ImageReceiver|保存"_s, receiver);
    rg->addWidget(save, 4, 1, Qt::AlignRight);
    page->extraLayout()->addWidget(receiver);

    // The worklist module's file, in the group of the worklist AE.
    QLineEdit *localAE = line(u"本机AE(WorkList SCP AE)"_s, page);
    QLineEdit *localPort = line(u"本机PORT(WorkList SCP PORT)"_s, page);
    QLineEdit *wlUdl = line(u"Worklist|数据连接"_s, page);
    if (QGroupBox *wl = page->groupBox(u"WorkList(SCP)登记模块配置"_s)) {
        // The group's layout is cast to a grid without a check, and the new rows go after the
        // existing ones; with rowCount 3 they fill rows 3, 4 and 5.
        auto *grid = static_cast<QGridLayout *>(wl->layout());
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(u"本机AE(WorkList SCP AE)"_s, wl), row, 0);
        grid->addWidget(localAE, row, 1);
        grid->addWidget(new QLabel(u"本机PORT(WorkList SCP PORT)"_s, wl), row + 1, 0);
        grid->addWidget(localPort, row + 1, 1);
        grid->addWidget(new QLabel(u"数据连接"_s, wl), row + 2, 0);
        grid->addWidget(fileBox(wlUdl, dcmTool, u"*.udl"_s, wl), row + 2, 1);
    }
    // Runs before the group's button stores its keys. If the worklist file cannot be written, it
    // warns and returns false, so the keys are not stored.
    page->setBeforeStore(u"WorkList(SCP)登记模块配置"_s, [this, localAE, localPort, wlUdl] {
        const Status st = CompanionSettings(m_station).setWorklist({localAE->text(), localPort->text(), wlUdl->text()});
        if (!st)
            m_prompt.warn(CataloguePage::promptCaption(), st.error());
        return st.ok();
    });

    // Both companion sections are read again on every reload. The station combo is filled with
    // room names and then given the receiver's stored name, which may not be among them.
    page->addReloader([this, ae, port, station, udl, localAE, localPort, wlUdl] {
        const CompanionSettings companions(m_station);
        const CompanionSettings::ImageReceiver r = companions.imageReceiver(roomName());
        ae->setText(r.aeTitle);
        port->setText(r.localPort);
        station->clear();
        const Result<QStringList> rooms = StationLists::roomNames(m_dm ? m_dm->mainconnect() : nullptr);
        if (rooms)
            station->addItems(rooms.value());
        station->setEditText(r.localName);
        udl->setText(r.udlPath);
        const CompanionSettings::Worklist w = companions.worklist();
        localAE->setText(w.localAE);
        localPort->setText(w.port);
        wlUdl->setText(w.udlPath);
    });
    connect(save, &QPushButton::clicked, this, [this, ae, port, station, udl] {
        // Writes the image-receiver section only; the worklist section is written by the group's
        // own button through the before-store work.
        const Status st = CompanionSettings(m_station).setImageReceiver(
            {ae->text(), port->text(), station->currentText(), udl->text()});
        if (!st) {
            m_prompt.warn(CataloguePage::promptCaption(), st.error());
            return;
        }
        m_prompt.inform(CataloguePage::promptCaption(), u"保存成功!"_s);
    });
}

void PageExtras::buildHospitalPage(CataloguePage *page)
{
    auto *group = new QGroupBox(u"报告单Logo图像"_s, page);
    auto *grid = new QGridLayout(group);
    auto *picture = new QLabel(group);
    picture->setObjectName(u"报告单Logo图像"_s);
    picture->setMinimumSize(200, 80);
    picture->setFrameShape(QFrame::StyledPanel);
    QPushButton *save = button(u"保存"_s, u"报告单Logo图像|保存"_s, group);
    grid->addWidget(picture, 0, 0);
    grid->addWidget(save, 1, 0, Qt::AlignRight);
    page->extraLayout()->addWidget(group);
    // Returns whether the picture loaded. It is scaled to the label's current size, keeping its
    // aspect ratio: a 400×100 image in a 200×80 label is shown at 200×50.
    const auto show = [picture](const QString &path) {
        QPixmap pixmap;
        if (!path.isEmpty() && QFile::exists(path) && pixmap.load(path)) {
            picture->setPixmap(pixmap.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            return true;
        }
        picture->clear();
        return false;
    };
    // A missing or unreadable logo is reported every time the page reloads.
    page->addReloader([this, show] {
        if (!show(m_editor.storedText(keys::HospitalLogo)))
            m_prompt.inform(CataloguePage::promptCaption(), u"医院标志LoGo图像不存在,请重新设置!"_s);
    });
    connect(save, &QPushButton::clicked, this, [this, show] {
        const QString chosen = m_chooseLogo();
        // Cancelling leaves the stored logo as it was.
        if (chosen.isEmpty())
            return;
        if (const Status st = m_editor.store(keys::HospitalLogo, chosen); !st) {
            m_prompt.warn(CataloguePage::promptCaption(), st.error());
            return;
        }
        // The picture is shown only after the store succeeded.
        show(chosen);
    });
}

void PageExtras::buildSystemPage(CataloguePage *page)
{
    // "演示" also puts the demonstration picture in place of the working one.
    page->setAfterChange(keys::Demo, [this](const QVariant &on) {
        // Only switching demonstration on copies the picture; switching it off leaves temp.bmp in
        // place.
        if (!on.toBool())
            return;
        const QString source = m_station.file(u"demptemp.bmp"_s);
        const QString target = m_station.file(u"temp.bmp"_s);
        if (!QFile::exists(source))
            return;
        // The old target is removed first because QFile::copy does not overwrite an existing file;
        // a failed copy is only logged.
        QFile::remove(target);
        if (!QFile::copy(source, target))
            appLog(CataloguePage::promptCaption(), u"demptemp.bmp 未能复制到 temp.bmp"_s);
    });

    QGroupBox *share = page->groupBox(u"服务器共享路径自动登录"_s);
    // Without this group no test button is added; the demonstration hook above is set either way.
    if (!share)
        return;
    QPushButton *test = button(u"测试"_s, u"服务器共享路径自动登录|测试"_s, share);
    auto *grid = static_cast<QGridLayout *>(share->layout());
    // The button goes in a new last row, in column 2.
    grid->addWidget(test, grid->rowCount(), 2, Qt::AlignRight);
    connect(test, &QPushButton::clicked, this, [this, page] {
        // Reads a key's editor by its editorName; an editor that cannot be found gives an empty
        // text.
        const auto text = [page](SettingRef key) {
            QLineEdit *e = page->findChild<QLineEdit *>(CataloguePage::editorName(key));
            return e ? e->text() : QString();
        };
        const QString path = text(keys::ServerSharePath);
        const QString user = text(keys::ServerUser);
        QString password = text(keys::ServerPwd);
        // An empty password box means the stored password is used, since an empty password box
        // holds nothing to store.
        if (password.isEmpty())
            password = m_editor.storedText(keys::ServerPwd);
        // The values typed become the running ones, as the start-up
        // connection would use them.
        m_editor.running().apply(keys::ServerSharePath, path);
        m_editor.running().apply(keys::ServerUser, user);
        m_editor.running().apply(keys::ServerPwd, password);
        // The callable is copied so that the thread does not read it through `this`.
        MountFunction mount = m_mount;
        runTest([mount, path, user, password] { return mount(path, user, password); }, u"共享路径连接成功!"_s);
    });
}

} // namespace usws

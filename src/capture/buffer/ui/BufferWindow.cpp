/*
 * The window rebuilds every tile (`clearTiles` then `loadTiles`) after each change to the buffer
 * folder. Tiles sit on a canvas without a layout and are placed by hand from PictureBuffer's grid.
 * Loading runs on a FileJobRunner: `loadChosen` saves the chosen paths and the case folder, turns
 * the tool bar off and starts a worker that fills a shared Result. That result is read once on
 * this thread, either by `loadEnded` when the job finishes or by `stopLoading` when a close or the
 * destructor cancels the job and waits for it.
 */
#include "BufferWindow.h"

#include "BufferTile.h"
#include "capture/buffer/FileJobRunner.h"
#include "core/AppLog.h"
#include "shell/UserPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace usws {

namespace {

const QString kCaption = QStringLiteral("后台图像");

// A double click on the group box opens the folder in the file browser.
class FolderOpener final : public QObject
{
public:
    FolderOpener(QString folder, QObject *parent)
        : QObject(parent)
        , m_folder(std::move(folder))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && QFileInfo(m_folder).isDir())
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder));
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_folder;
};

} // namespace

BufferWindow::BufferWindow(Ports ports, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ports(std::move(ports))
    , m_buffer(m_ports.folder)
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("BufferWindow"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    m_bar = bar;
    // Each action's object name is set to its caption, so an action can be found by its caption.
    const auto add = [&](const QString &caption, void (BufferWindow::*slot)()) {
        QAction *a = bar->addAction(caption, this, slot);
        a->setObjectName(caption);
        return a;
    };
    add(QStringLiteral("重新载入"), &BufferWindow::reload);
    add(QStringLiteral("清空"), &BufferWindow::clearAll);
    add(QStringLiteral("全选"), &BufferWindow::chooseAll);
    add(QStringLiteral("全不选"), &BufferWindow::chooseNone);
    add(QStringLiteral("删除所选"), &BufferWindow::deleteChosen);
    add(QStringLiteral("载入所选图片"), &BufferWindow::loadChosen);
    m_deleteOnLoad = new QCheckBox(QStringLiteral("载入时删除所选"), bar);
    m_deleteOnLoad->setAccessibleName(m_deleteOnLoad->text());
    bar->addWidget(m_deleteOnLoad);
    layout->addWidget(bar);

    m_group = new QGroupBox(PictureBuffer::titleText(0), this);
    // The opener is a child of the group box, so it is deleted along with it.
    m_group->installEventFilter(new FolderOpener(m_ports.folder, m_group));
    auto *inner = new QVBoxLayout(m_group);
    m_scroll = new QScrollArea(m_group);
    // The canvas has no layout. `layoutTiles` moves each tile and sizes the canvas, and the
    // horizontal bar is off so that the number of columns follows the viewport width.
    m_canvas = new QWidget(m_scroll);
    m_scroll->setWidget(m_canvas);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->addWidget(m_scroll);
    layout->addWidget(m_group, 1);

    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    layout->addWidget(m_progress);
    m_status = new QStatusBar(this);
    layout->addWidget(m_status);
    resize(720, 560);

    m_job = new FileJobRunner(this);
    connect(m_job, &FileJobRunner::progress, this, [this](int value, int maximum) {
        m_progress->setRange(0, maximum);
        m_progress->setValue(value);
    });
    // Only a finished job reaches `loadEnded`. A cancelled one is handled in `stopLoading`.
    connect(m_job, &FileJobRunner::finished, this, &BufferWindow::loadEnded);
}

BufferWindow::~BufferWindow()
{
    // Its owner is going away too: nothing is shown any more.
    stopLoading(false);
}

bool BufferWindow::isLoading() const
{
    return m_job->isRunning();
}

void BufferWindow::closeEvent(QCloseEvent *event)
{
    // A close during a load cancels it and still shows the stills already stored in the case.
    stopLoading(true);
    QWidget::closeEvent(event);
}

QString BufferWindow::title() const
{
    return m_group->title();
}

int BufferWindow::columns() const
{
    return PictureBuffer::columnsFor(m_scroll->viewport()->width());
}

void BufferWindow::setDeleteOnLoad(bool on)
{
    m_deleteOnLoad->setChecked(on);
}

void BufferWindow::clearTiles()
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_canvas->resize(0, 0);
    m_group->setTitle(PictureBuffer::titleText(0));
}

void BufferWindow::loadTiles()
{
    // If the folder cannot be made, the error is logged and the window stays empty.
    const Status made = m_buffer.ensureFolder();
    if (!made) {
        appLog(kCaption, made.error());
        return;
    }
    const QStringList files = m_buffer.pictures();
    if (files.isEmpty())
        return;
    // The range ends at n-1 so that the last tile fills the bar. One file gives the range 0..0.
    m_progress->setRange(0, int(files.size()) - 1);
    for (int i = 0; i < files.size(); ++i) {
        auto *tile = new BufferTile(files.at(i), i, m_canvas);
        connect(tile, &BufferTile::magnifyRequested, this, &BufferWindow::magnify);
        m_tiles << tile;
        m_progress->setValue(i);
    }
    layoutTiles();
    m_group->setTitle(PictureBuffer::titleText(int(m_tiles.size())));
    m_progress->setValue(0);
}

void BufferWindow::layoutTiles()
{
    const int width = m_scroll->viewport()->width();
    const int cols = PictureBuffer::columnsFor(width);
    QPoint last;
    for (int i = 0; i < m_tiles.size(); ++i) {
        last = PictureBuffer::tilePosition(i, cols);
        m_tiles.at(i)->move(last);
        m_tiles.at(i)->show();
    }
    // Rows are the tile count divided by columns, rounded up. For example, 7 tiles in 3 columns
    // gives 3 rows.
    const int rows = m_tiles.isEmpty() ? 0 : (int(m_tiles.size()) + cols - 1) / cols;
    m_canvas->resize(qMax(width, cols * PictureBuffer::tilePitch), rows * PictureBuffer::tilePitch);
    if (!m_tiles.isEmpty()) {
        const int i = int(m_tiles.size()) - 1;
        // For the last tile, i/cols is its row and i%cols its column. With 7 tiles in 3 columns, i
        // = 6 gives row 2, column 0.
        m_status->showMessage(QStringLiteral("width=%1 幅/行=%2 ti行数=%3 mi列数=%4 top=%5")
                                  .arg(width)
                                  .arg(cols)
                                  .arg(i / cols)
                                  .arg(i % cols)
                                  .arg(last.y()));
    }
}

void BufferWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void BufferWindow::reload()
{
    clearTiles();
    loadTiles();
}

void BufferWindow::clearAll()
{
    if (!m_ports.prompt->askYesNo(PictureBuffer::clearCaption(), PictureBuffer::clearQuestion(), false))
        return;
    QStringList all;
    // Only the paths of the tiles shown are removed, so a file that arrived after the last reload
    // stays.
    for (BufferTile *t : m_tiles)
        all << t->imagepath();
    const int removed = m_buffer.remove(all);
    appLog(kCaption, QStringLiteral("清空: %1").arg(removed));
    reload();
}

void BufferWindow::chooseAll()
{
    for (BufferTile *t : m_tiles)
        t->setChosen(true);
}

void BufferWindow::chooseNone()
{
    for (BufferTile *t : m_tiles)
        t->setChosen(false);
}

QStringList BufferWindow::chosenPaths() const
{
    QStringList paths;
    for (BufferTile *t : m_tiles)
        if (t->isChosen())
            paths << t->imagepath();
    return paths;
}

void BufferWindow::deleteChosen()
{
    // There is no question asked here. An empty choice removes nothing but still reloads.
    m_buffer.remove(chosenPaths());
    reload();
}

void BufferWindow::loadChosen()
{
    // One load at a time; the tool bar is off meanwhile, so that no still
    // is deleted while it is read.
    if (m_tiles.isEmpty() || m_job->isRunning())
        return;
    const QStringList chosen = chosenPaths();
    const QString folder = m_ports.caseFolder ? m_ports.caseFolder() : QString();
    // With nothing chosen there is no job: the case is refreshed with the current folder (even if
    // empty) and the window closes.
    if (chosen.isEmpty()) {
        if (m_ports.afterLoad)
            m_ports.afterLoad(folder);
        close();
        return;
    }
    if (folder.isEmpty()) {
        m_ports.prompt->warn(kCaption, QStringLiteral("没有打开的病例，无法载入图片!"));
        return;
    }
    m_loading = chosen;
    m_loadFolder = folder;
    // A fresh shared Result is made for each load. The worker holds its own reference to it, and
    // the window reads it only after the job has ended.
    m_loaded = std::make_shared<Result<QStringList>>(QStringList{});
    m_bar->setEnabled(false);
    m_progress->setRange(0, int(chosen.size()));
    m_progress->setValue(0);
    // The worker gets copies of the buffer, paths, folder and start time, so it never touches the
    // window's members. Cancellation and progress go through `control`.
    m_job->start(
        [loaded = m_loaded, buffer = m_buffer, chosen, folder, time = QTime::currentTime()](FileJobControl &control) {
            *loaded = buffer.loadInto(
                chosen, folder, time, *QRandomGenerator::global(), [&control] { return control.cancelled(); },
                [&control](int done, int total) { control.progress(done, total); });
        });
}

void BufferWindow::loadEnded()
{
    m_bar->setEnabled(true);
    m_progress->setValue(0);
    // Taking the pointer leaves `m_loaded` empty, so the result is read exactly once.
    const Result<QStringList> loaded = *std::exchange(m_loaded, {});
    if (!loaded) {
        appLog(kCaption, loaded.error());
        m_ports.prompt->warn(kCaption, QStringLiteral("载入图片失败: ") + loaded.error());
        return;
    }
    appLog(kCaption, QStringLiteral("载入 %1 幅到 %2").arg(loaded.value().size()).arg(m_loadFolder));
    // The stills that were loaded, whatever was clicked meanwhile.
    if (m_deleteOnLoad->isChecked()) {
        // This removes the paths saved when the load began, not the tiles chosen now.
        m_buffer.remove(m_loading);
        reload();
    }
    if (m_ports.afterLoad)
        m_ports.afterLoad(m_loadFolder);
    // The job has ended, so the `stopLoading` run by closeEvent returns at once.
    close();
}

void BufferWindow::stopLoading(bool showLoaded)
{
    if (!m_job || !m_job->isRunning())
        return;
    // Once the wait returns, the worker no longer writes to `m_loaded`, so the read below sees its
    // final value.
    m_job->cancelAndWait();
    m_bar->setEnabled(true);
    const Result<QStringList> loaded = *std::exchange(m_loaded, {});
    appLog(kCaption, QStringLiteral("载入 %1 幅到 %2 (cancelled: the window was closed)")
                         .arg(loaded ? loaded.value().size() : 0)
                         .arg(m_loadFolder));
    // The stills that went in before the close are the case's now: show them.
    if (showLoaded && loaded && !loaded.value().isEmpty() && m_ports.afterLoad)
        m_ports.afterLoad(m_loadFolder);
}

void BufferWindow::magnify(BufferTile *tile)
{
    // The full-size image is read from the file each time. If the file cannot be read, nothing is
    // shown.
    const QImage full(tile->imagepath());
    if (full.isNull())
        return;
    // A single magnifier is reused. WA_DeleteOnClose deletes it on close, which nulls the
    // QPointer, so the next request makes a new one.
    if (!m_magnifier) {
        m_magnifier = new QLabel(this, Qt::Window);
        m_magnifier->setAttribute(Qt::WA_DeleteOnClose);
        m_magnifier->setWindowTitle(QStringLiteral("固定放大"));
        m_magnifier->setAlignment(Qt::AlignCenter);
    }
    m_magnifier->setPixmap(QPixmap::fromImage(full));
    m_magnifier->adjustSize();
    m_magnifier->show();
    m_magnifier->raise();
}

} // namespace usws

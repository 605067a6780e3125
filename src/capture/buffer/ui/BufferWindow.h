#pragma once

#include "capture/buffer/PictureBuffer.h"
#include "core/Result.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace usws {

class BufferTile;
class FileJobRunner;
class UserPrompt;

// The buffer window "后台图像": the stills of the picture buffer as tiles,
// chosen by a click, loaded into the open case, deleted or all cleared.
class BufferWindow final : public QWidget
{
    Q_OBJECT
public:
    struct Ports
    {
        QString folder; // "houtaiCap"
        UserPrompt *prompt = nullptr;
        // The open case's image folder; "" when no case is open.
        std::function<QString()> caseFolder;
        // After stills went into the case: reload its strip and show "已采图像".
        std::function<void(const QString &caseFolder)> afterLoad;
    };

    explicit BufferWindow(Ports ports, QWidget *parent = nullptr);
    ~BufferWindow() override;

    // "重新载入": the tiles of what the folder holds now.
    void reload();
    void clearAll();
    void chooseAll();
    void chooseNone();
    void deleteChosen();
    // "载入所选图片": the chosen stills go into the open case on a worker
    // thread (the case folder may lie on a share); the window closes when
    // they are in.
    void loadChosen();
    bool isLoading() const;

    int tileCount() const { return int(m_tiles.size()); }
    QList<BufferTile *> tiles() const { return m_tiles; }
    QString title() const;
    int columns() const;
    void setDeleteOnLoad(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadEnded();
    // Cancels a load in progress and waits for the still being written;
    // what is in the case by then is shown there when `showLoaded`.
    void stopLoading(bool showLoaded);
    void clearTiles();
    void loadTiles();
    void layoutTiles();
    QStringList chosenPaths() const;
    void magnify(BufferTile *tile);

    Ports m_ports;
    PictureBuffer m_buffer;
    QList<BufferTile *> m_tiles;
    QGroupBox *m_group = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_canvas = nullptr;
    QCheckBox *m_deleteOnLoad = nullptr;
    QStatusBar *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QPointer<QLabel> m_magnifier;
    QToolBar *m_bar = nullptr;
    FileJobRunner *m_job = nullptr;
    // The chosen stills and the case of the load in progress, and what it
    // stored (filled on the worker, read here once it has ended).
    QStringList m_loading;
    QString m_loadFolder;
    std::shared_ptr<Result<QStringList>> m_loaded;
};

} // namespace usws

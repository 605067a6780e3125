#pragma once

#include "capture/buffer/PictureBuffer.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStatusBar;

namespace usws {

class BufferTile;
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

    // "重新载入": the tiles of what the folder holds now.
    void reload();
    void clearAll();
    void chooseAll();
    void chooseNone();
    void deleteChosen();
    void loadChosen();

    int tileCount() const { return int(m_tiles.size()); }
    QList<BufferTile *> tiles() const { return m_tiles; }
    QString title() const;
    int columns() const;
    void setDeleteOnLoad(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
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
};

} // namespace usws

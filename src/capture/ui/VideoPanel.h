#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;

namespace usws {

class CaptureBackend;
class FrameStore;
class FullScreenVideoWindow;

// The live video panel: paints the newest frame of the back-end's frame store,
// stretched to the whole panel. Repaints are driven by the store's coalesced
// notification, so the panel never works through a backlog of old frames.
// It also tells the back-end about its size and about the main window moving,
// being minimised or restored, and follows the back-end's full-screen state
// with a second window painting the same store.
class VideoPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit VideoPanel(CaptureBackend *backend, QWidget *parent = nullptr);
    ~VideoPanel() override;

    // The menu shown on a right click (the `videowindow_pop` menu).
    void setContextMenu(QMenu *menu);

    quint64 paintedSequence() const { return m_paintedSequence; }
    int paintCount() const { return m_paintCount; }
    FullScreenVideoWindow *fullScreenWindow() const;

Q_SIGNALS:
    // After a frame was painted: its sequence number and age in nanoseconds.
    void framePainted(quint64 sequence, qint64 ageNs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFullScreen(bool on);

    CaptureBackend *m_backend;
    FrameStore *m_store;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_watchedWindow;
    std::unique_ptr<FullScreenVideoWindow> m_fullScreen;
    quint64 m_paintedSequence = 0;
    int m_paintCount = 0;
};

// Paints a frame store's newest frame stretched into `target`; black when there is none.
// Returns the painted frame's sequence number (0 for none).
quint64 paintNewestFrame(QPainter &painter, const QRect &target, FrameStore &store, qint64 *ageNs = nullptr);

} // namespace usws

#pragma once

#include <QWidget>

namespace usws {

class FrameStore;

// A frameless top-level window painting the same frame store as the video
// panel, for the "全屏" command. Esc or a double click asks to leave.
class FullScreenVideoWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit FullScreenVideoWindow(FrameStore *store, QWidget *parent = nullptr);

    int paintCount() const { return m_paintCount; }

Q_SIGNALS:
    void leaveRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    FrameStore *m_store;
    int m_paintCount = 0;
};

} // namespace usws

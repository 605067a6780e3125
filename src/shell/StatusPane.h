#pragma once

#include <QLabel>

namespace usws {

// A pane of the status bar whose text gives way on a narrow screen: it asks
// for its whole text but can shrink to a few characters, drawing the text
// cut with "…" and showing the whole of it as a tool tip. Without it the
// status bar squeezes every pane at 1024 pixels, and the video-input buttons
// and the lock state become unreadable.
class StatusPane final : public QLabel
{
public:
    explicit StatusPane(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace usws

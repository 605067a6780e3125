#pragma once

#include "shell/ScreenLayout.h"

#include <QWidget>

class QLabel;
class QTabWidget;

namespace usws {

// The page "新病人": the video host with the live and demonstration panels,
// the print-image area with its six boxes, and the bottom pages. Its geometry
// follows the screen layout chosen at start.
class NewPatientPage : public QWidget
{
    Q_OBJECT

public:
    NewPatientPage(int layout, QSize videoSize, QWidget *parent = nullptr);

    int layoutNumber() const { return m_layout; }
    QWidget *videoHost() const { return m_vpanel; }
    QWidget *videoPanel() const { return m_video; }
    QWidget *demoPanel() const { return m_demo; }
    QWidget *printArea() const { return m_imgAll; }
    QWidget *printBox(int index) const { return m_boxes.value(index); }
    QTabWidget *bottomPages() const { return m_bottom; }

    // Shows the demonstration panel in place of the live video.
    void setDemoMode(bool demo);
    // Puts a widget (the capture back-end's view) into the live video panel.
    void setVideoWidget(QWidget *view);

    // Moves both panels to (0, 0), then lays the page out again.
    void relayout();
    ScreenLayout::Geometry lastGeometry() const { return m_geometry; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLayout();

    int m_layout;
    QSize m_videoSize;
    ScreenLayout::Geometry m_geometry;
    QWidget *m_vpanel;
    QWidget *m_video;
    QWidget *m_demo;
    QWidget *m_imgAll;
    QLabel *m_imgTitle;
    QList<QWidget *> m_boxes;
    QTabWidget *m_bottom;
};

} // namespace usws

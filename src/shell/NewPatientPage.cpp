#include "shell/NewPatientPage.h"

#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace usws {

NewPatientPage::NewPatientPage(int layout, QSize videoSize, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_videoSize(videoSize)
{
    m_vpanel = new QWidget(this);
    m_vpanel->setObjectName(QStringLiteral("vpanel"));
    m_video = new QWidget(m_vpanel);
    m_video->setObjectName(QStringLiteral("VT"));
    m_video->setAutoFillBackground(true);
    QPalette black = m_video->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_video->setPalette(black);
    auto *videoLayout = new QVBoxLayout(m_video);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    m_demo = new QLabel(m_vpanel);
    m_demo->setObjectName(QStringLiteral("demopanel"));
    m_demo->setAutoFillBackground(true);
    m_demo->setPalette(black);
    m_demo->hide();

    m_imgAll = new QFrame(this);
    m_imgAll->setObjectName(QStringLiteral("ImgAllPanel"));
    static_cast<QFrame *>(m_imgAll)->setFrameShape(QFrame::StyledPanel);
    m_imgTitle = new QLabel(QStringLiteral("打印图片"), m_imgAll);
    m_imgTitle->setObjectName(QStringLiteral("PrtImgSizePanel"));
    m_imgTitle->setAlignment(Qt::AlignCenter);
    for (int i = 1; i <= 6; ++i) {
        auto *box = new QLabel(m_imgAll);
        box->setObjectName(QStringLiteral("ImgPanel%1").arg(i));
        box->setFrameShape(QFrame::Box);
        box->setAlignment(Qt::AlignCenter);
        box->setText(QString::number(i));
        m_boxes.append(box);
    }

    m_bottom = new QTabWidget(this);
    m_bottom->setObjectName(QStringLiteral("CsSJ_Bootom_SizePanel"));
    for (const QString &page :
         {QStringLiteral("测量"), QStringLiteral("所见"), QStringLiteral("提示"), QStringLiteral("其它")})
        m_bottom->addTab(new QWidget(m_bottom), page);
}

void NewPatientPage::setDemoMode(bool demo)
{
    m_video->setVisible(!demo);
    m_demo->setVisible(demo);
}

void NewPatientPage::setVideoWidget(QWidget *view)
{
    view->setParent(m_video);
    m_video->layout()->addWidget(view);
}

void NewPatientPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void NewPatientPage::relayout()
{
    m_video->move(0, 0);
    m_demo->move(0, 0);
    applyLayout();
}

void NewPatientPage::applyLayout()
{
    const int title = m_imgTitle->sizeHint().height();
    ScreenLayout::Input in;
    in.mainpageWidth = width();
    in.video = m_videoSize;
    in.titleHeight = title;
    // The layout table measures the video host as the whole page (the print
    // area and the bottom pages inside it). Two passes: the first gives the
    // bottom height that the print area's height depends on.
    in.vpanel = QSize(width(), height());
    const ScreenLayout::Geometry probe = ScreenLayout::compute(m_layout, in);
    in.imgAllPanelHeight = std::max(0, height() - probe.bottomHeight);
    // Layouts with a fixed page width ask for that width, but a page on a
    // small screen gets what is left beside the right panel: the video then
    // shrinks instead of running under the print area or off the screen.
    m_geometry = ScreenLayout::fitInto(ScreenLayout::compute(m_layout, in), size());
    if (const int least = ScreenLayout::minimumPageWidth(m_geometry); least > 0 && minimumWidth() != least)
        setMinimumWidth(least);
    const ScreenLayout::Geometry &g = m_geometry;

    const int upper = std::max(0, height() - g.bottomHeight);
    m_vpanel->setGeometry(0, 0, std::max(0, width() - g.imgAllPanelWidth), upper);
    m_imgAll->setGeometry(width() - g.imgAllPanelWidth, 0, g.imgAllPanelWidth, upper);
    m_imgTitle->setGeometry(0, 0, g.imgAllPanelWidth, title);
    for (int i = 0; i < m_boxes.size() && i < g.boxes.size(); ++i)
        m_boxes[i]->setGeometry(g.boxes[i]);
    m_bottom->setGeometry(0, upper, width(), height() - upper);
    m_video->setGeometry(g.video);
    m_demo->setGeometry(g.demo);
}

} // namespace usws

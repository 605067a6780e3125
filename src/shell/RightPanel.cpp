/*
 * Builds the right-hand panel: a tab control with one page per caption of pageCaptions, in that
 * order, and below it a strip of three checkable buttons and three labels. m_pageWidgets is filled
 * in the same order as the captions, so a Page value indexes it directly. Caption lookups go from
 * the caption to its position in pageCaptions, then to a Page, then to the widget's current tab
 * index in the tab control.
 */
#include "shell/RightPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace usws {

// This order must match the Page enum, because the constructor appends pages in this order and
// page(Page) indexes m_pageWidgets by the enum's value.
QStringList RightPanel::pageCaptions()
{
    return {QStringLiteral("病人资料"),     QStringLiteral("模板术语"), QStringLiteral("当日列表"),
            QStringLiteral("接收影像列表"), QStringLiteral("常用模板"), QStringLiteral("已采图像"),
            QStringLiteral("登记信息"),     QStringLiteral("我的模板"), QStringLiteral("测量"),
            QStringLiteral("常用词条"),     QStringLiteral("特殊符号"), QStringLiteral("后台图像")};
}

RightPanel::RightPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("右侧面版"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("RzPageControl2"));
    m_pages->setUsesScrollButtons(true);
    // Each page gets its caption as object name and an empty vertical layout with 2-pixel margins,
    // so its contents can be added to it.
    for (const QString &caption : pageCaptions()) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(caption);
        page->setLayout(new QVBoxLayout);
        page->layout()->setContentsMargins(2, 2, 2, 2);
        m_pages->addTab(page, caption);
        m_pageWidgets.append(page);
    }
    // Stretch 1 gives the tabs all spare height; the strip below keeps its natural height.
    layout->addWidget(m_pages, 1);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("CapWriteStatus"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, strip);
        b->setAccessibleName(caption);
        b->setCheckable(true);
        row->addWidget(b);
        return b;
    };
    m_cap = button(QStringLiteral("采"));
    m_writeCap = button(QStringLiteral("写+采"));
    m_write = button(QStringLiteral("写"));
    m_capHint = new QLabel(strip);
    m_capHint->setObjectName(QStringLiteral("img_CapHint"));
    row->addWidget(m_capHint);
    m_count = new QLabel(strip);
    m_count->setObjectName(QStringLiteral("CapCount"));
    row->addWidget(m_count);
    m_name = new QLabel(strip);
    m_name->setObjectName(QStringLiteral("CapPatientName"));
    // Stretch 1 lets the name label take the width left over by the buttons and the other labels.
    row->addWidget(m_name, 1);
    layout->addWidget(strip);
}

QWidget *RightPanel::page(Page which) const
{
    // value() gives nullptr for a value outside the list.
    return m_pageWidgets.value(int(which));
}

void RightPanel::setPageVisible(Page which, bool visible)
{
    // indexOf gives -1 for a widget that is not a tab, so such a page is ignored instead of
    // changing a wrong tab.
    if (const int i = m_pages->indexOf(page(which)); i >= 0)
        m_pages->setTabVisible(i, visible);
}

bool RightPanel::isPageVisible(Page which) const
{
    const int i = m_pages->indexOf(page(which));
    return i >= 0 && m_pages->isTabVisible(i);
}

QWidget *RightPanel::page(const QString &caption) const
{
    const qsizetype at = pageCaptions().indexOf(caption);
    // A caption that is not in pageCaptions gives nullptr.
    return at < 0 ? nullptr : page(Page(at));
}

void RightPanel::setPageVisible(const QString &caption, bool visible)
{
    // The widget's position in m_pageWidgets is its Page value, so this reuses the Page overload.
    if (QWidget *p = page(caption))
        setPageVisible(Page(m_pageWidgets.indexOf(p)), visible);
}

bool RightPanel::isPageVisible(const QString &caption) const
{
    QWidget *p = page(caption);
    return p && isPageVisible(Page(m_pageWidgets.indexOf(p)));
}

} // namespace usws

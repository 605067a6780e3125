/*
 * Lays out the page: a bar with the reload button, three ticks and the normal-parts button, the
 * template tree as the only tab, and a hidden, fixed-height panel listing exam parts with OK and
 * Cancel. The page itself only emits reloadRequested and normalPartsRequested; whoever handles the
 * latter fills the panel through openPartsPanel, and OK closes the panel, then emits
 * partsConfirmed with the ticked parts. Apart from that, it only colours the conclusion-only tick
 * red while ticked.
 */
#include "authoring/templates/ui/TemplateTreePage.h"

#include "authoring/templates/TemplateTexts.h"
#include "authoring/templates/ui/TemplateTreeWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

// Takes the accessible name from the widget's own caption, so the caption must already be set; it
// fits any widget with text(), here buttons and check boxes.
template <typename W> W *named(W *w, const QString &objectName)
{
    w->setObjectName(objectName);
    w->setAccessibleName(w->text());
    return w;
}

} // namespace

TemplateTreePage::TemplateTreePage(std::function<Database *()> database, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    m_reload = named(new QPushButton(TemplateTexts::reload(), this), QStringLiteral("SB_mod_treeReload"));
    m_reload->setFixedWidth(28);
    m_append = named(new QCheckBox(TemplateTexts::append(), this), QStringLiteral("Check_ModInsertAdded"));
    m_onlyConclusion =
        named(new QCheckBox(TemplateTexts::onlyConclusion(), this), QStringLiteral("Check_onlyUseZdjl_O"));
    m_showWindow = named(new QCheckBox(TemplateTexts::showWindow(), this), QStringLiteral("check_ShowModTreeFrom"));
    m_normalParts = named(new QPushButton(TemplateTexts::normalParts(), this), QStringLiteral("BT_DisplayLstZCMod"));
    bar->addWidget(m_reload);
    bar->addWidget(m_append);
    bar->addWidget(m_onlyConclusion);
    bar->addWidget(m_showWindow);
    bar->addStretch(1);
    bar->addWidget(m_normalParts);
    layout->addLayout(bar);

    m_tabs = new QTabWidget(this);
    // The database getter is moved into the tree, its only user on this page.
    m_tree = new TemplateTreeWidget(std::move(database), m_tabs);
    m_tree->setObjectName(QStringLiteral("modtree"));
    m_tree->setAccessibleName(TemplateTexts::commonTab());
    m_tabs->addTab(m_tree, TemplateTexts::commonTab());
    layout->addWidget(m_tabs, 1);

    // The exam parts of the case, under the tree.
    m_partsPanel = new QWidget(this);
    m_partsPanel->setObjectName(QStringLiteral("Panel_LstZCMod"));
    auto *panel = new QVBoxLayout(m_partsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    m_parts = new QListWidget(m_partsPanel);
    m_parts->setObjectName(QStringLiteral("LstZCMod"));
    panel->addWidget(m_parts, 1);
    auto *buttons = new QHBoxLayout;
    auto *ok = named(new QPushButton(TemplateTexts::ok(), m_partsPanel), QStringLiteral("BT_ZCModOk"));
    auto *cancel = named(new QPushButton(TemplateTexts::cancel(), m_partsPanel), QStringLiteral("BT_ZCModCancel"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    panel->addLayout(buttons);
    // The tabs hold the stretch, so the fixed 150 pixels taken when the panel shows come out of
    // the tree rather than growing the page.
    m_partsPanel->setFixedHeight(150);
    m_partsPanel->hide();
    layout->addWidget(m_partsPanel);

    // Drawn red while ticked, so that nobody forgets the findings stay out.
    connect(m_onlyConclusion, &QCheckBox::toggled, this, [this](bool on) {
        m_onlyConclusion->setStyleSheet(on ? QStringLiteral("QCheckBox { color: red; }") : QString());
    });
    connect(m_reload, &QPushButton::clicked, this, &TemplateTreePage::reloadRequested);
    connect(m_normalParts, &QPushButton::clicked, this, &TemplateTreePage::normalPartsRequested);
    // The ticked parts are read first, then the panel is hidden, so a receiver of partsConfirmed
    // finds it closed; with nothing ticked an empty list is sent.
    connect(ok, &QPushButton::clicked, this, [this] {
        const QStringList parts = tickedParts();
        closePartsPanel();
        Q_EMIT partsConfirmed(parts);
    });
    // Cancel only hides; the list stays until the next openPartsPanel clears it.
    connect(cancel, &QPushButton::clicked, this, &TemplateTreePage::closePartsPanel);
}

void TemplateTreePage::openPartsPanel(const QStringList &parts)
{
    // Clearing first keeps a second opening from duplicating parts; an empty list still shows the
    // panel, with nothing to tick.
    m_parts->clear();
    for (const QString &part : parts) {
        auto *item = new QListWidgetItem(part, m_parts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_partsPanel->show();
}

void TemplateTreePage::closePartsPanel()
{
    m_partsPanel->hide();
}

QStringList TemplateTreePage::tickedParts() const
{
    QStringList parts;
    // Only fully checked items count, returned in list order.
    for (int i = 0; i < m_parts->count(); ++i)
        if (m_parts->item(i)->checkState() == Qt::Checked)
            parts << m_parts->item(i)->text();
    return parts;
}

} // namespace usws

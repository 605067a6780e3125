/*
 * Shows the exam items of one merged request key in a checkable tree and turns each tick change
 * into a bind or release through the binding port, then passes the summary of the ticked items to
 * applySummary. load fetches the items and ticks a row when its accnu matches the current case
 * number; showRow paints text, colour and tips from m_items and m_ticked; tickChanged is the only
 * path from a click to the binding. m_items and m_ticked stay index-aligned with the tree's
 * top-level rows, and m_filling is raised around every change made by code so itemChanged does not
 * loop back into tickChanged.
 */
#include "ExamItemList.h"

#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "shell/UserPrompt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

// Tick the requested items of the chosen parts by themselves.
constexpr SettingRef kAutoSelect{u"/config/Part", u"B_AutoSelect_NotExamPart"};

// Indexes follow the order of columnTitles(); only NameColumn carries the check box.
enum Column { NameColumn, IdColumn, FeeColumn, FormColumn, ConfirmedColumn, CaseColumn };

} // namespace

ExamItemList::ExamItemList(Ports ports, QWidget *parent)
    : QWidget(parent)
    , m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("lv_part"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("lv_part"));
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setColumnCount(int(columnTitles().size()));
    m_tree->setHeaderLabels(columnTitles());
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A few rows: the fields below it must stay within reach.
    m_tree->setMinimumHeight(90);
    m_tree->setMaximumHeight(130);
    // Only a change of the name column's check box made by the user counts; changes made while
    // m_filling is raised are echoes of showRow.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (!m_filling && column == NameColumn)
            tickChanged(row);
    });
    v->addWidget(m_tree);
    auto *h = new QHBoxLayout;
    m_hint = new QCheckBox(QStringLiteral("提示"));
    m_hint->setObjectName(QStringLiteral("Check_partShowHint"));
    m_hint->setAccessibleName(m_hint->text());
    // Repaints every row so its tips appear or vanish; showRow raises m_filling, so no tick is
    // re-sent.
    connect(m_hint, &QCheckBox::toggled, this, [this] {
        for (int i = 0; i < m_items.size(); ++i)
            showRow(i);
    });
    m_auto = new QCheckBox(QStringLiteral("自动"));
    m_auto->setObjectName(QStringLiteral("Check_B_AutoSelect_NotExamPart"));
    m_auto->setAccessibleName(m_auto->text());
    // Read before the toggled connection below exists, so loading the stored value does not write
    // it back; without a ConfigStore the box starts unticked and its toggles are not stored.
    if (m_ports.params)
        m_auto->setChecked(storedBool(*m_ports.params, kAutoSelect));
    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_ports.params)
            return;
        // The save runs only when the write succeeded; either failure only goes to the log and the
        // box stays as the user left it.
        Status s = m_ports.params->writeBool(kAutoSelect.sectionName(), kAutoSelect.keyName(), on);
        if (s)
            s = m_ports.params->save();
        if (!s)
            appLog(QStringLiteral("检查项目"), s.error());
    });
    h->addWidget(m_hint);
    h->addWidget(m_auto);
    h->addStretch();
    v->addLayout(h);
}

QStringList ExamItemList::columnTitles()
{
    return {QStringLiteral("项目名称"), QStringLiteral("编号"), QStringLiteral("金额"),
            QStringLiteral("申请单号"), QStringLiteral("确费"), QStringLiteral("超声号")};
}

QString ExamItemList::tipText(const ExamItem &item)
{
    // Each line ends with CRLF, including the last.
    return QStringLiteral("【项目名称】：") + item.name + QStringLiteral("\r\n") + QStringLiteral("【项目编号】：") +
           item.itemId + QStringLiteral("\r\n") + QStringLiteral("【金    额】：") +
           ExamItemBinding::moneyText(item.fee) + QStringLiteral("\r\n") + QStringLiteral("【申请单号】：") +
           item.studyId + QStringLiteral("\r\n") + QStringLiteral("【是否确费】：") +
           (item.feeConfirmed ? QStringLiteral("是") : QStringLiteral("否")) + QStringLiteral("\r\n") +
           QStringLiteral("【超 声 号】：") + item.accnu + QStringLiteral("\r\n");
}

void ExamItemList::failed(const QString &error)
{
    // Every failure is logged; the warning appears only when a prompt port is set.
    appLog(QStringLiteral("检查项目"), error);
    if (m_ports.prompt)
        m_ports.prompt->warn(QStringLiteral("检查项目"), QStringLiteral("数据库操作失败：\n") + error);
}

void ExamItemList::clear()
{
    // The tree is emptied first, then the lists and key, so rows and m_ticked never disagree in
    // length.
    m_filling = true;
    m_tree->clear();
    m_filling = false;
    m_items.clear();
    m_ticked.clear();
    m_key.clear();
}

void ExamItemList::load(const QString &mergedKey)
{
    const QString key = mergedKey.trimmed(); // may be m_key itself
    clear();
    m_key = key;
    // An empty key or a missing binding leaves the list empty; a failed fetch also leaves it empty
    // and warns.
    if (m_key.isEmpty() || !m_ports.binding)
        return;
    const Result<QList<ExamItem>> items = m_ports.binding->items(m_key);
    if (!items) {
        failed(items.error());
        return;
    }
    m_items = items.value();
    // An empty case number ticks no row, not even items whose accnu is empty.
    const QString csid = m_ports.caseNumber ? m_ports.caseNumber() : QString();
    m_filling = true;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *row = new QTreeWidgetItem(m_tree);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Matching ignores case: accnu "a12" with case number "A12" is ticked. The flag is
        // appended before showRow, which reads m_ticked[i].
        m_ticked << (!csid.isEmpty() && m_items[i].accnu.compare(csid, Qt::CaseInsensitive) == 0);
        showRow(i);
    }
    m_filling = false;
}

void ExamItemList::showRow(int index)
{
    // An index with no tree row is ignored.
    QTreeWidgetItem *row = m_tree->topLevelItem(index);
    if (!row)
        return;
    const ExamItem &item = m_items[index];
    // The previous flag is restored rather than cleared, so when load calls this the flag stays
    // raised until load ends.
    const bool wasFilling = m_filling;
    m_filling = true;
    row->setText(NameColumn, item.name);
    row->setText(IdColumn, item.itemId);
    row->setText(FeeColumn, ExamItemBinding::moneyText(item.fee));
    row->setText(FormColumn, item.studyId);
    row->setText(ConfirmedColumn, item.feeConfirmed ? QStringLiteral("是") : QStringLiteral("否"));
    row->setText(CaseColumn, item.accnu);
    row->setCheckState(NameColumn, m_ticked[index] ? Qt::Checked : Qt::Unchecked);
    // With case number "A12": accnu "" paints black, "a12" dark green, "B7" red; with no case
    // number every non-empty accnu is red.
    const QString csid = m_ports.caseNumber ? m_ports.caseNumber() : QString();
    // Green: this case's; red: another case's; black: nobody's.
    const QColor colour = item.accnu.isEmpty()                                 ? QColor(Qt::black)
                          : item.accnu.compare(csid, Qt::CaseInsensitive) == 0 ? QColor(Qt::darkGreen)
                                                                               : QColor(Qt::red);
    const QString tip = m_hint->isChecked() ? tipText(item) : QString();
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        row->setForeground(c, colour);
        row->setToolTip(c, tip);
    }
    m_filling = wasFilling;
}

void ExamItemList::setTicked(int index, bool ticked)
{
    // Recording first lets showRow paint the new state; its raised m_filling keeps the repaint
    // from re-entering tickChanged.
    m_ticked[index] = ticked;
    showRow(index);
}

void ExamItemList::tickChanged(QTreeWidgetItem *row)
{
    const int index = m_tree->indexOfTopLevelItem(row);
    if (index < 0 || index >= m_items.size())
        return;
    const bool wanted = row->checkState(NameColumn) == Qt::Checked;
    // A repaint that leaves the box as recorded needs no binding work.
    if (wanted == m_ticked[index])
        return;
    const QString csid = m_ports.caseNumber ? m_ports.caseNumber().trimmed() : QString();
    // Without a case number, or while the case is read-only, the click is undone by repainting the
    // recorded state.
    if (csid.isEmpty() || (m_ports.readOnly && m_ports.readOnly())) {
        setTicked(index, !wanted);
        return;
    }
    ExamItem &item = m_items[index];
    if (wanted) {
        const Result<ExamItemBinding::Holder> holder = m_ports.binding->otherHolder(item, m_key, csid);
        if (!holder) {
            failed(holder.error());
            setTicked(index, false);
            return;
        }
        // The question defaults to no; refusing unticks the row and binds nothing.
        if (holder.value().isOther() &&
            !m_ports.prompt->askYesNo(
                ExamItemBinding::conflictCaption(),
                ExamItemBinding::conflictQuestion(holder.value().csid, holder.value().name, holder.value().room),
                false)) {
            setTicked(index, false);
            return;
        }
        // Bound at once, and only from the holder the doctor was shown: a
        // station that took the item meanwhile keeps it.
        const QString expected = holder.value().isOther() ? holder.value().csid : item.accnu;
        // A false result means the holder was not `expected`. When the expected holder was someone
        // else, a second try expects this case itself, so an item already bound here meanwhile
        // still counts as bound.
        Result<bool> bound = m_ports.binding->bindFrom(item, m_key, csid, expected);
        if (bound && !bound.value() && expected.compare(csid, Qt::CaseInsensitive) != 0)
            bound = m_ports.binding->bindFrom(item, m_key, csid, csid);
        if (!bound) {
            failed(bound.error());
            setTicked(index, false);
            return;
        }
        if (!bound.value()) {
            m_ports.prompt->warn(ExamItemBinding::conflictCaption(),
                                 QStringLiteral("该项目刚被另一病例使用，请重新选择!"));
            // Shown afresh once the row's own signal has returned.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    load(m_key);
                    recompute();
                },
                Qt::QueuedConnection);
            return;
        }
        // The local copy takes this case's number so the row repaints dark green without
        // reloading.
        item.accnu = csid;
        setTicked(index, true);
    } else {
        const Result<bool> released = m_ports.binding->unbind(item, m_key, csid);
        if (!released) {
            failed(released.error());
            // On a failed release the row is ticked again and the summary is not recomputed.
            setTicked(index, true);
            return;
        }
        // accnu is cleared only when this case held the item; another holder's number stays.
        if (item.accnu.compare(csid, Qt::CaseInsensitive) == 0)
            item.accnu.clear();
        setTicked(index, false);
    }
    recompute();
}

void ExamItemList::recompute()
{
    // Ticked items are gathered in row order; with none ticked the summary is built from an empty
    // list.
    QList<ExamItem> ticked;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_ticked[i])
            ticked << m_items[i];
    if (m_ports.applySummary)
        m_ports.applySummary(ExamItemBinding::summary(ticked));
}

} // namespace usws

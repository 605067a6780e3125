#pragma once

#include "search/ExamItemBinding.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace usws {

class ConfigStore;
class UserPrompt;

// The requested exam items of the open case ("lv_part"): one row per item of
// the case's merged request form, ticked when bound to this case. Ticking
// binds the item to the case at once, unticking releases it; an item of
// another case moves only after the question "更改项目到报告". Every change
// recomputes the case's exam-part text, item codes, count and fee.
class ExamItemList final : public QWidget
{
    Q_OBJECT
public:
    struct Ports
    {
        ExamItemBinding *binding = nullptr;
        UserPrompt *prompt = nullptr;
        ConfigStore *params = nullptr;
        std::function<QString()> caseNumber;
        // The case may not change (held elsewhere, printed).
        std::function<bool()> readOnly;
        std::function<void(const ExamItemSummary &)> applySummary;
    };

    explicit ExamItemList(Ports ports, QWidget *parent = nullptr);

    static QStringList columnTitles();
    // The tip of a row when "提示" is ticked.
    static QString tipText(const ExamItem &item);

    // Shows the items of `mergedKey`; an empty key clears the list.
    void load(const QString &mergedKey);
    void clear();

    QTreeWidget *tree() const { return m_tree; }
    QCheckBox *hintBox() const { return m_hint; }
    QCheckBox *autoBox() const { return m_auto; }
    const QList<ExamItem> &items() const { return m_items; }

private:
    void tickChanged(QTreeWidgetItem *row);
    void showRow(int index);
    void setTicked(int index, bool ticked);
    void recompute();
    void failed(const QString &error);

    Ports m_ports;
    QTreeWidget *m_tree = nullptr;
    QCheckBox *m_hint = nullptr;
    QCheckBox *m_auto = nullptr;
    QString m_key;
    QList<ExamItem> m_items;
    QList<bool> m_ticked;
    bool m_filling = false;
};

} // namespace usws

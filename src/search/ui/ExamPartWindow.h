#pragma once

#include "search/ExamCategoryLists.h"
#include "search/ExamPartCatalogue.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace usws {

class ExamPartCatalogueDialog;
class ConfigStore;
class UserPrompt;
struct LoggedInUser;

// What "确认" hands to the case.
struct ExamPartChoice
{
    QString selection; // part names joined by "|"
    QString feeText;   // the fee box
    QString examClass;
    QString examMethod;
    QString examRoute;
    QString examItemName;
    QStringList classes;
    QStringList methods;
    QStringList routes;
    QStringList itemNames;
};

// The exam-part window "检查部位": the part list with its class filter, the
// selection and its fee, the part groups and their maintenance, the exam
// class, method and route, and "确认", "重选", "返回". Not modal; it lives
// as long as the main window and keeps its lists between showings. It reads
// and writes the catalogue through the logic classes and hands the choice to
// the case through its ports.
class ExamPartWindow final : public QWidget
{
    Q_OBJECT
public:
    struct Ports
    {
        ExamPartCatalogue *catalogue = nullptr;
        ExamCategoryLists *lists = nullptr;
        UserPrompt *prompt = nullptr;
        ConfigStore *params = nullptr;
        const LoggedInUser *user = nullptr;
        // The open case's exam-part text and fee text.
        std::function<std::pair<QString, QString>()> currentCase;
        // Writes the choice into the case; a failure's text is shown and the
        // window stays open.
        std::function<Status(const ExamPartChoice &)> confirm;
        // Asks for a text; empty when cancelled (or without a person).
        std::function<QString(const QString &caption, const QString &label)> askText;
    };

    explicit ExamPartWindow(Ports ports, QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("检查部位"); }

    // Fills the lists from the catalogue and shows the open case's parts.
    void showForCase();
    // "重选"; also marks nothing: used by the new case at once.
    void reset();
    // The next showing resets the window first (a new case was made).
    void markForReset() { m_resetPending = true; }

    QString selectionText() const;
    QString feeText() const;
    QListWidget *partList() const { return m_parts; }
    QListWidget *classList() const { return m_classes; }
    QListWidget *groupList() const { return m_groups; }

    // Ticks or unticks a part as a mouse press on it does.
    void togglePart(const QString &name);
    void chooseClass(const QString &className);
    void chooseGroup(const QString &groupName);
    // "确认"; true when the case took the choice and the window closed.
    bool confirmChoice();
    // The part list's pop-up item "修改检查部位" (B_SysSetup): the catalogue
    // window, opened over this one; null when refused.
    ExamPartCatalogueDialog *editCatalogue();

private:
    QWidget *buildPartSide();
    QWidget *buildTabs();
    QComboBox *listBox(const QString &name, ExamCategoryLists::Kind kind);
    void fillParts(const QString &className);
    void fillGroups();
    void fillCategoryLists();
    void tickFromSelection(const QStringList &names);
    void rebuildSelection();
    void recomputeFee();
    void addGroup();
    void modifyGroup();
    void deleteGroup();
    void categoryCommand(QComboBox *box, ExamCategoryLists::Kind kind, const QString &command);
    bool mayMaintain(const QString &command);
    void refuse(const QString &text);
    void failed(const QString &error);
    void refill();

    Ports m_ports;
    QListWidget *m_parts = nullptr;
    QListWidget *m_classes = nullptr;
    QLineEdit *m_selection = nullptr;
    QLineEdit *m_fee = nullptr;
    QTabWidget *m_tabs = nullptr;
    QListWidget *m_groups = nullptr;
    QLineEdit *m_groupName = nullptr;
    QLineEdit *m_groupFee = nullptr;
    QComboBox *m_class = nullptr;
    QComboBox *m_method = nullptr;
    QComboBox *m_route = nullptr;
    QComboBox *m_itemName = nullptr;
    QHash<QString, double> m_fees;
    QString m_chosenGroup;
    bool m_resetPending = false;
    bool m_filling = false;
};

} // namespace usws

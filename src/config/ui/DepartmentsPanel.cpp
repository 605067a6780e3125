/*
 * Edits the requesting departments and their doctors, which are kept in the case database through
 * RequestingDoctors, with one list, one box and two buttons per side. Clicking a department sets
 * m_department, and m_department decides which doctors reloadDoctors lists. Each database call
 * returns an error text; failed() shows a non-empty one as a warning and the slot returns early,
 * so the lists change only after a write succeeds. db() is asked again on every call, so the panel
 * follows whatever connection the StationDatabase holds at that moment.
 */
#include "DepartmentsPanel.h"

#include "CataloguePage.h"
#include "cases/StationDatabase.h"
#include "config/data/SettingsLists.h"
#include "shell/UserPrompt.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

// Local shorthand for CataloguePage::namedButton, so each button gets the object name that tests
// and screen readers look it up by.
QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    return CataloguePage::namedButton(caption, name, parent);
}

} // namespace

DepartmentsPanel::DepartmentsPanel(StationDatabase *dm, UserPrompt &prompt, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_prompt(prompt)
{
    // Two groups side by side, each a grid whose list spans three columns above the box and its
    // two buttons.
    auto *row = new QHBoxLayout(this);
    auto *left = new QGroupBox(u"申请科室"_s, this);
    auto *lg = new QGridLayout(left);
    m_departments = new QListWidget(left);
    m_departments->setObjectName(u"departments"_s);
    m_departmentBox = new QLineEdit(left);
    m_departmentBox->setObjectName(u"departmentBox"_s);
    QPushButton *addDept = button(u"添加"_s, u"addDepartment"_s, left);
    QPushButton *delDept = button(u"删除"_s, u"deleteDepartment"_s, left);
    lg->addWidget(m_departments, 0, 0, 1, 3);
    lg->addWidget(m_departmentBox, 1, 0);
    lg->addWidget(addDept, 1, 1);
    lg->addWidget(delDept, 1, 2);

    auto *right = new QGroupBox(u"申请医生"_s, this);
    auto *rg = new QGridLayout(right);
    m_doctors = new QListWidget(right);
    m_doctors->setObjectName(u"doctors"_s);
    m_doctorBox = new QLineEdit(right);
    m_doctorBox->setObjectName(u"doctorBox"_s);
    QPushButton *addDoc = button(u"添加"_s, u"addDoctor"_s, right);
    QPushButton *delDoc = button(u"删除"_s, u"deleteDoctor"_s, right);
    rg->addWidget(m_doctors, 0, 0, 1, 3);
    rg->addWidget(m_doctorBox, 1, 0);
    rg->addWidget(addDoc, 1, 1);
    rg->addWidget(delDoc, 1, 2);
    row->addWidget(left);
    row->addWidget(right);

    // Only a mouse click on a row chooses a department; moving the current row another way leaves
    // m_department and the doctor list unchanged.
    connect(m_departments, &QListWidget::itemClicked, this, &DepartmentsPanel::chooseDepartment);
    connect(addDept, &QPushButton::clicked, this, &DepartmentsPanel::addDepartment);
    connect(addDoc, &QPushButton::clicked, this, &DepartmentsPanel::addDoctor);
    connect(delDept, &QPushButton::clicked, this, &DepartmentsPanel::deleteDepartment);
    connect(delDoc, &QPushButton::clicked, this, &DepartmentsPanel::deleteDoctor);
}

// The department list is rebuilt, but m_department survives, so the doctors of the chosen
// department are reread as well; a failed read leaves the list empty without a message.
void DepartmentsPanel::reload()
{
    m_departments->clear();
    const Result<QStringList> names = RequestingDoctors(db()).departments();
    if (names)
        m_departments->addItems(names.value());
    reloadDoctors();
}

void DepartmentsPanel::chooseDepartment()
{
    QListWidgetItem *item = m_departments->currentItem();
    if (!item)
        return;
    // The choice is also copied into the box, because addDoctor reads the department from the box.
    m_department = item->text();
    m_departmentBox->setText(m_department);
    reloadDoctors();
}

void DepartmentsPanel::reloadDoctors()
{
    m_doctors->clear();
    // With no chosen department the doctor list stays empty.
    if (m_department.isEmpty())
        return;
    const Result<QStringList> names = RequestingDoctors(db()).doctorsOf(m_department);
    if (names)
        m_doctors->addItems(names.value());
}

void DepartmentsPanel::addDepartment()
{
    // A department is stored only together with its first doctor, so both trimmed boxes must be
    // filled; for example "  X " is stored as "X".
    const QString department = m_departmentBox->text().trimmed();
    const QString doctor = m_doctorBox->text().trimmed();
    if (department.isEmpty()) {
        tell(u"科室名称为空,请输入科室名称"_s);
        m_departmentBox->setFocus();
        return;
    }
    if (doctor.isEmpty()) {
        tell(u"申请医生姓名为空,新增加的科室名称至少要有一位申请请医生!"_s);
        m_doctorBox->setFocus();
        return;
    }
    if (failed(RequestingDoctors(db()).add(department, doctor).error()))
        return;
    // The name is appended only if no row already matches it exactly. The doctor list and
    // m_department are left as they were.
    if (m_departments->findItems(department, Qt::MatchExactly).isEmpty())
        m_departments->addItem(department);
}

void DepartmentsPanel::addDoctor()
{
    const QString doctor = m_doctorBox->text().trimmed();
    // The department comes from the box, not from m_department, so a newly typed name also creates
    // that department.
    const QString department = m_departmentBox->text().trimmed();
    if (doctor.isEmpty()) {
        tell(u"请输入申请医生姓名"_s);
        return;
    }
    if (department.isEmpty()) {
        tell(u"请选择所属科室!"_s);
        return;
    }
    if (failed(RequestingDoctors(db()).add(department, doctor).error()))
        return;
    if (m_departments->findItems(department, Qt::MatchExactly).isEmpty())
        m_departments->addItem(department);
    // The doctor's department becomes the chosen one, its doctors are reread, and the box is
    // cleared for the next name.
    m_department = department;
    reloadDoctors();
    m_doctorBox->clear();
}

void DepartmentsPanel::deleteDepartment()
{
    QListWidgetItem *item = m_departments->currentItem();
    // The current row must also be selected, so a row that is current but deselected is not
    // deleted.
    if (!item || !item->isSelected())
        return;
    const QString department = item->text();
    if (!m_prompt.askYesNo(CataloguePage::promptCaption(), u"确定要删除〖%1〗吗?"_s.arg(department), false))
        return;
    if (failed(RequestingDoctors(db()).removeDepartment(department).error()))
        return;
    // Forgetting a deleted department keeps the following reload from rereading its doctors.
    if (m_department == department)
        m_department.clear();
    m_departmentBox->clear();
    reload();
}

void DepartmentsPanel::deleteDoctor()
{
    QListWidgetItem *item = m_doctors->currentItem();
    // The doctor is removed from m_department, so deleting needs a chosen department.
    if (!item || !item->isSelected() || m_department.isEmpty())
        return;
    const QString doctor = item->text();
    if (!m_prompt.askYesNo(CataloguePage::promptCaption(), u"确定要删除〖%1〗吗?"_s.arg(doctor), false))
        return;
    if (failed(RequestingDoctors(db()).removeDoctor(m_department, doctor).error()))
        return;
    reloadDoctors();
}

void DepartmentsPanel::tell(const QString &text)
{
    m_prompt.inform(CataloguePage::promptCaption(), text);
}

bool DepartmentsPanel::failed(const QString &error)
{
    // An empty text means the call succeeded.
    if (error.isEmpty())
        return false;
    m_prompt.warn(CataloguePage::promptCaption(), error);
    return true;
}

Database *DepartmentsPanel::db() const
{
    // Without a StationDatabase, RequestingDoctors is given a null database.
    return m_dm ? m_dm->mainconnect() : nullptr;
}

} // namespace usws

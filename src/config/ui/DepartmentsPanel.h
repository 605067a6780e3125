#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace usws {

class Database;
class StationDatabase;
class UserPrompt;

// Page "临床科室": requesting departments on the left, the doctors of the
// chosen department on the right, each with a box, "添加" and "删除".
// Deleting asks first and acts on the clicked row only.
class DepartmentsPanel final : public QWidget
{
    Q_OBJECT

public:
    DepartmentsPanel(StationDatabase *dm, UserPrompt &prompt, QWidget *parent = nullptr);

    void reload();

    QListWidget *departments() const { return m_departments; }
    QListWidget *doctors() const { return m_doctors; }
    QLineEdit *departmentBox() const { return m_departmentBox; }
    QLineEdit *doctorBox() const { return m_doctorBox; }

private:
    void chooseDepartment();
    void reloadDoctors();
    void addDepartment();
    void addDoctor();
    void deleteDepartment();
    void deleteDoctor();
    void tell(const QString &text);
    bool failed(const QString &error);

    // The case database of the moment (it is opened again after a loss).
    Database *db() const;

    StationDatabase *m_dm;
    UserPrompt &m_prompt;
    QListWidget *m_departments = nullptr;
    QListWidget *m_doctors = nullptr;
    QLineEdit *m_departmentBox = nullptr;
    QLineEdit *m_doctorBox = nullptr;
    QString m_department; // the department whose doctors are listed
};

} // namespace usws

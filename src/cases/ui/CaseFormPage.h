#pragma once

#include "cases/CaseFormBinding.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolBox;

namespace usws {

// The choice lists of the form, read when the main window is first shown.
struct CaseFormLists
{
    QStringList doctors;            // users: reporting, examining, consulting, reviewing doctor
    QStringList departments;        // shenqingdoc 科室名称
    QStringList clinicalDiagnoses;  // 临床诊断
    QStringList auxiliaryDiagnoses; // 辅助诊断
    QStringList deviceModels;       // 设备型号
    QStringList patientSources;     // database setting "病人来源"
    QStringList imageGrades;        // "图像等级.lst"
    QStringList probeModels;        // "探头型号.lst"
    QStringList probeFrequencies;   // "探头频率.lst"
};

// The page "病人资料": the patient and examination fields of the open case in
// the groups "基本资料" and "详细资料". Every control is named after its
// field; every edit goes into the binding and is announced by edited(). The
// page holds no SQL: lists come in through setLists(), the requesting doctors
// of a department through setRequestingDoctors().
class CaseFormPage final : public QWidget
{
    Q_OBJECT
public:
    explicit CaseFormPage(QWidget *parent = nullptr);

    CaseFormBinding &binding() { return m_binding; }
    const CaseFormBinding &binding() const { return m_binding; }
    QWidget *field(const QString &name) const { return m_fields.value(name); }
    // A label by its text ("检查医生: ").
    QLabel *label(const QString &text) const;
    QToolBox *groups() const { return m_groups; }
    QScrollArea *basicScroll() const { return m_basicScroll; }

    void setLists(const CaseFormLists &lists);
    void setRequestingDoctors(const QStringList &doctors);

    // Shows a case row; nothing is changed afterwards.
    void loadCase(const QVariantMap &row);
    // Puts edits back (a restored draft), as if the user had typed them.
    void applyEdits(const QVariantMap &fields);
    // Writes the form's texts for fields the binding does not know yet.
    void refreshFromBinding();

    // Rights on the doctor fields: their labels' double click enables them
    // only for users holding the right.
    void setDoctorRights(bool changeExamining, bool changeReviewing);
    // A case held elsewhere is shown but cannot be edited.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Whether the double click on "共计:" may reveal "确费"; hidden otherwise.
    void setFeeConfirmAllowed(bool allowed);
    QPushButton *feeConfirmButton() const { return m_feeConfirmButton; }
    // The place below the totals for the list of the case's requested items.
    QWidget *examItemHost() const { return m_examItemHost; }

    // The positive/negative mark's touch counter.
    int touchCount() const { return m_touchCount; }
    void setTouchCount(int count) { m_touchCount = count; }
    QString lastReportingDoctor() const { return m_lastReportingDoctor; }
    QString lastDeviceModel() const { return m_lastDeviceModel; }

    QString value(const QString &field) const { return m_binding.value(field); }

    static QStringList splitPatientSources(const QString &setting);
    static QString onlyDigitsText() { return QStringLiteral("只能输入数字"); }

Q_SIGNALS:
    // The user changed a field.
    void edited(const QString &field);
    // Enter in the number field: look the patient up in the HIS.
    void hisLookupRequested();
    void departmentChosen(const QString &department);
    // The focus left the name field after it was changed.
    void nameLeft();
    // A character other than a digit was typed into the age.
    void nonDigitTyped();
    // The button "部位": choose the exam parts of the case.
    void examPartsRequested();
    // The button "确费": confirm the fees of the case's items.
    void feeConfirmRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build();
    QWidget *buildDetails();
    QLineEdit *lineEdit(const QString &name);
    QComboBox *comboBox(const QString &name, const QStringList &items = {});
    QLabel *makeLabel(const QString &text);
    void track(const QString &name, QWidget *w);
    void userEdited(const QString &name);
    QString widgetText(QWidget *w) const;
    void setWidgetText(QWidget *w, const QString &text);
    void setComboItems(const QString &name, const QStringList &items);
    void applySourceRule();
    bool handleEnter(QObject *watched);
    void toggleByLabel(QLabel *label);

    CaseFormBinding m_binding;
    QHash<QString, QWidget *> m_fields;
    QList<QLabel *> m_labels;
    QToolBox *m_groups = nullptr;
    QScrollArea *m_basicScroll = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_feeConfirmButton = nullptr;
    QWidget *m_examItemHost = nullptr;
    bool m_feeConfirmAllowed = false;
    bool m_loading = false;
    bool m_readOnly = false;
    bool m_nameChanged = false;
    bool m_changeExamining = false;
    bool m_changeReviewing = false;
    bool m_examDateEnabled = false;
    int m_touchCount = 0;
    QString m_lastReportingDoctor;
    QString m_lastDeviceModel;
};

} // namespace usws

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace usws {

// How a field's text is stored in its column.
enum class FieldKind {
    Text,     // as typed
    Integer,  // decimal text; empty stores NULL
    Money,    // decimal text; empty stores NULL
    DateTime, // "yyyy-MM-dd HH:mm:ss"; empty stores NULL
    Date,     // "yyyy-MM-dd"; empty stores NULL
};

// One field of the case form and the patient column it is saved to. Fields
// are named as the form's controls are (`patient_cs_name`), so that the form,
// the draft file and the log speak of the same thing.
struct CaseFormField
{
    QString name;
    QString column; // empty: shown by the form but not saved by the binding
    FieldKind kind = FieldKind::Text;
};

namespace CaseFormFields {

// Field names used by code.
inline const QString Name = QStringLiteral("patient_cs_name");
inline const QString CaseNumber = QStringLiteral("patient_cs_id");
inline const QString Sex = QStringLiteral("patient_cs_sex");
inline const QString Age = QStringLiteral("patient_cs_age");
inline const QString AgeUnit = QStringLiteral("patient_cs_ageunit");
inline const QString NumberClass = QStringLiteral("LblCbx_numclass");
inline const QString Number = QStringLiteral("patient_cs_zhuyuanno");
inline const QString CardNo = QStringLiteral("Patient_CS_CardNo");
inline const QString Ward = QStringLiteral("Patient_CS_BingQu");
inline const QString Bed = QStringLiteral("patient_cs_bedno");
inline const QString Department = QStringLiteral("patient_cs_sjkeshi");
inline const QString RequestingDoctor = QStringLiteral("patient_cs_sqdoc");
inline const QString ReportingDoctor = QStringLiteral("patient_cs_baogaodoc");
inline const QString ExaminingDoctor = QStringLiteral("patient_cs_jianchadoc");
inline const QString ConsultingDoctor = QStringLiteral("Patient_Cs_HuizhenDoc");
inline const QString ReviewingDoctor = QStringLiteral("patient_cs_shenhedoc");
inline const QString Address = QStringLiteral("patient_dizhi");
inline const QString ExamDate = QStringLiteral("patient_cs_jianchadate");
inline const QString ExamParts = QStringLiteral("part_edit");
inline const QString PartCount = QStringLiteral("patient_cs_partno");
inline const QString Fee = QStringLiteral("patient_cs_feiyong");
inline const QString PatientSource = QStringLiteral("patient_cs_psource");
inline const QString PositiveMark = QStringLiteral("patient_yangxingbiaoji");
inline const QString ImageQuality = QStringLiteral("Exam_ImageQuality");
inline const QString ClinicalDiagnosis = QStringLiteral("patient_linchunzhenduan");
inline const QString Telephone = QStringLiteral("patient_tel");
inline const QString SocialSecurity = QStringLiteral("patient_shebaohao");
inline const QString IdCard = QStringLiteral("patient_IdCardNum");
inline const QString PatientId = QStringLiteral("Edt_patientID");
inline const QString HisPatientId = QStringLiteral("Edt_HisPid");
inline const QString HisItemId = QStringLiteral("Edt_HisItemID");
inline const QString ProbeModel = QStringLiteral("Patient_CS_TanTouXH");
inline const QString ProbeFrequency = QStringLiteral("Exam_TanTouPinLV");
inline const QString DeviceModel = QStringLiteral("patient_zhenduanshebei");
inline const QString AuxiliaryDiagnosis = QStringLiteral("patient_fuzhuzhenduan");
inline const QString ExamClass = QStringLiteral("exam_dalei");
inline const QString ExamMethod = QStringLiteral("exam_Method");
inline const QString ExamRoute = QStringLiteral("exam_tujing");
inline const QString ExamItemName = QStringLiteral("exam_ItemName");
inline const QString BirthPermit = QStringLiteral("edt_ZhunShengZhengNo");
inline const QString BodyType = QStringLiteral("Patient_CS_TiXing");
inline const QString Married = QStringLiteral("patient_hunfou");
inline const QString Pregnancies = QStringLiteral("patient_yunci");
inline const QString Births = QStringLiteral("patient_canci");
inline const QString LastPeriod = QStringLiteral("patient_yuejingmoqi");
inline const QString PregnancyWeeks = QStringLiteral("patient_yunqiz");
inline const QString PregnancyDays = QStringLiteral("patient_yunqit");
inline const QString MergedRequestGuid = QStringLiteral("Edt_HBguid");

// Every field of the form, in the form's order.
const QList<CaseFormField> &all();
const CaseFormField *find(const QString &name);

// The placeholder names new cases are inserted with.
const QStringList &placeholderNames();
bool isPlaceholderName(const QString &name);

// Number classes of the list beside the number field, and the patient source
// each one stands for ("门诊号" and "就诊卡" are outpatients).
const QStringList &numberClasses();
QString sourceForClass(const QString &numberClass);
// The class a stored patient source is shown with: "绿色通道" as itself,
// otherwise the source + "号".
QString classForSource(const QString &source);
// The column that holds the number of a class: menzhennum, zhuyuannum or
// tiJianNum; empty for "绿色通道".
QString numberColumnForClass(const QString &numberClass);

} // namespace CaseFormFields
} // namespace usws

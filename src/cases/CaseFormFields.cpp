/*
 * A static table of the case form's fields, in form order, each with the patient column it saves
 * to and its storage kind, plus the mappings between a number class, the patient source and the
 * number column. CaseFormBinding walks all() to load, detect changes and build columns. It skips
 * entries with an empty column, and it uses the class and source functions to pick which number
 * column is written.
 */
#include "CaseFormFields.h"

namespace usws::CaseFormFields {

const QList<CaseFormField> &all()
{
    using K = FieldKind;
    // A function-local static is built once on first use and lives until exit, so the pointers
    // find() returns stay valid.
    static const QList<CaseFormField> fields = {
        {NumberClass, {}, K::Text},
        {Number, {}, K::Text}, // saved into the class's number column
        {Name, QStringLiteral("name"), K::Text},
        {CaseNumber, {}, K::Text}, // read-only: the case is saved by its id
        {Sex, QStringLiteral("sex"), K::Text},
        {Age, QStringLiteral("age"), K::Text},
        {AgeUnit, QStringLiteral("ageunit"), K::Text},
        {CardNo, QStringLiteral("JZCardNo"), K::Text},
        {Ward, QStringLiteral("BingQu"), K::Text},
        {Bed, QStringLiteral("bednum"), K::Text},
        {Department, QStringLiteral("songjianpart"), K::Text},
        {RequestingDoctor, QStringLiteral("shenqingdoc"), K::Text},
        {ReportingDoctor, QStringLiteral("baogaodoc"), K::Text},
        {ExaminingDoctor, QStringLiteral("jianchadoc"), K::Text},
        {ConsultingDoctor, QStringLiteral("HuiZhenDoc"), K::Text},
        {Address, QStringLiteral("dizhi"), K::Text},
        {ExamDate, QStringLiteral("baogaoriqi"), K::DateTime},
        {ExamParts, QStringLiteral("jianchapart"), K::Text},
        {PartCount, QStringLiteral("partnum"), K::Integer},
        {Fee, QStringLiteral("money"), K::Money},
        {PatientSource, QStringLiteral("patientsource"), K::Text},
        {PositiveMark, QStringLiteral("yinyangxing"), K::Text},
        {ImageQuality, QStringLiteral("ImgQuality"), K::Text},
        {ClinicalDiagnosis, QStringLiteral("linchuanzhenduan"), K::Text},
        {Telephone, QStringLiteral("telnum"), K::Text},
        {ReviewingDoctor, QStringLiteral("shenhedoc"), K::Text},
        {SocialSecurity, QStringLiteral("shebalhao"), K::Text},
        {IdCard, QStringLiteral("idCard"), K::Text},
        {PatientId, QStringLiteral("Ris_PatientId"), K::Text},
        {HisPatientId, QStringLiteral("PatientHISnum"), K::Text},
        {HisItemId, QStringLiteral("HisItemId"), K::Text},
        {ProbeModel, QStringLiteral("TanTouXingHao"), K::Text},
        {ProbeFrequency, QStringLiteral("TanTouRate"), K::Text},
        {DeviceModel, QStringLiteral("shebeixinghao"), K::Text},
        {AuxiliaryDiagnosis, QStringLiteral("fuzhuzhenduan"), K::Text},
        // Exam class, method, route and item belong to the exam items.
        {ExamClass, {}, K::Text},
        {ExamMethod, {}, K::Text},
        {ExamRoute, {}, K::Text},
        {ExamItemName, {}, K::Text},
        {BirthPermit, QStringLiteral("ZhunShengZhengNo"), K::Text},
        {BodyType, QStringLiteral("TiXing"), K::Text},
        {Married, QStringLiteral("hunfou"), K::Text},
        {Pregnancies, QStringLiteral("yunci"), K::Text},
        {Births, QStringLiteral("canci"), K::Text},
        {LastPeriod, QStringLiteral("yuejingmoqi"), K::Date},
        {PregnancyWeeks, QStringLiteral("yunqiz"), K::Text},
        {PregnancyDays, QStringLiteral("yunqit"), K::Text},
        {MergedRequestGuid, QStringLiteral("hbsqdguid"), K::Text},
    };
    return fields;
}

// A linear search by exact, case-sensitive name; it returns nullptr for a name not in the table,
// which restoreEdits() uses to drop unknown draft keys.
const CaseFormField *find(const QString &name)
{
    for (const CaseFormField &f : all()) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

// The four names isPlaceholderName() matches exactly, with no trimming.
const QStringList &placeholderNames()
{
    static const QStringList names = {QStringLiteral("未命名"), QStringLiteral("写"), QStringLiteral("采"),
                                      QStringLiteral("不改变采写状态")};
    return names;
}

bool isPlaceholderName(const QString &name)
{
    return placeholderNames().contains(name);
}

const QStringList &numberClasses()
{
    static const QStringList classes = {QStringLiteral("门诊号"), QStringLiteral("住院号"), QStringLiteral("体检号"),
                                        QStringLiteral("就诊卡"), QStringLiteral("绿色通道")};
    return classes;
}

// Both "门诊号" and "就诊卡" map to "门诊", so a row whose source is "门诊" reloads through classForSource()
// as "门诊号", never "就诊卡". An unknown class gives "", and columns() then writes no source.
QString sourceForClass(const QString &numberClass)
{
    if (numberClass == QStringLiteral("门诊号") || numberClass == QStringLiteral("就诊卡"))
        return QStringLiteral("门诊");
    if (numberClass == QStringLiteral("住院号"))
        return QStringLiteral("住院");
    if (numberClass == QStringLiteral("体检号"))
        return QStringLiteral("体检");
    if (numberClass == QStringLiteral("绿色通道"))
        return QStringLiteral("绿色通道");
    return {};
}

// Example: "体检" gives "体检号". Any other non-empty source also gets "号" appended, and the result may
// not be a listed class; load() checks for that and falls back to the first class.
QString classForSource(const QString &source)
{
    if (source.isEmpty())
        return {};
    if (source == QStringLiteral("绿色通道"))
        return source;
    return source + QStringLiteral("号");
}

// "就诊卡" shares menzhennum with "门诊号". "绿色通道" and unknown classes give "", so columns() leaves all
// three number columns untouched.
QString numberColumnForClass(const QString &numberClass)
{
    if (numberClass == QStringLiteral("门诊号") || numberClass == QStringLiteral("就诊卡"))
        return QStringLiteral("menzhennum");
    if (numberClass == QStringLiteral("住院号"))
        return QStringLiteral("zhuyuannum");
    if (numberClass == QStringLiteral("体检号"))
        return QStringLiteral("tiJianNum");
    return {};
}

} // namespace usws::CaseFormFields

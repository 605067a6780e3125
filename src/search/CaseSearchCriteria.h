#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

class QSettings;

namespace usws {

// The conditions of one case search, as the user ticked and typed them.
struct CaseSearchCriteria
{
    // Criteria that compare one column with what the user typed, in the
    // order of the window.
    enum class Field {
        PatientId,         // "PatientID"
        CaseNumber,        // "超 声 号:"
        Name,              // "姓    名:" (anywhere in the name)
        Sex,               // "性    别:"
        Department,        // "送检科室: "
        Source,            // "病人来源: "
        Bed,               // "床    号: "
        PatientNumber,     // "门/住 号: " (inpatient or outpatient number)
        BirthPermit,       // "准生证号"
        CheckupNumber,     // "体检号"
        Address,           // "地   址"
        RequestDoctor,     // "申请医生: "
        ExamDoctor,        // "检查医生: "
        ReportDoctor,      // "报告医生: "
        ConsultDoctor,     // "会诊医生: "
        ExamPart,          // "检查部位"
        ClinicalDiagnosis, // "临床诊断: (模糊查询)"
    };
    static constexpr int FieldCount = 17;

    enum class Join { And, Or };
    enum class Order { Ascending, Descending };
    enum class Printed { Any, Printed, Unprinted };

    struct Text
    {
        bool on = false;
        QString value;
    };

    std::array<Text, FieldCount> fields{};
    Text &field(Field f) { return fields[static_cast<int>(f)]; }
    const Text &field(Field f) const { return fields[static_cast<int>(f)]; }

    // "年    龄: ": whole numbers of one unit ("岁", "月", "天"); a case
    // without a unit counts in years.
    bool ageOn = false;
    int ageFrom = 0;
    int ageTo = 150;
    QString ageUnit = QStringLiteral("岁");

    // "诊断结论: (模糊查询)": any of the blank-separated words.
    bool conclusionOn = false;
    QString conclusionWords;

    // "申请单" with "扫描状态".
    bool scanOn = false;
    bool scanned = true;

    // "检查日期: " from and to, both included.
    bool dateOn = false;
    QDateTime dateFrom;
    QDateTime dateTo;

    // "阴/阳性: ".
    bool positivityOn = false;
    QString positivity = QStringLiteral("阳性");

    // Always applied: ticked finds the cases marked for follow-up, else the
    // others.
    bool followUp = false;
    Printed printed = Printed::Any;

    // The rooms searched: the one chosen, or every room this station may
    // see for "所有站点". Empty: nothing may be searched.
    QStringList rooms;

    Join join = Join::And;
    Order order = Order::Ascending;

    // Ticked criteria and their values in an INI file, restored when the
    // window opens.
    void save(QSettings &settings) const;
    static CaseSearchCriteria load(QSettings &settings);
    static void clear(QSettings &settings);

    // Key of a field in the stored criteria.
    static QString fieldKey(Field f);
};

} // namespace usws

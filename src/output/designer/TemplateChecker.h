#pragma once

#include "output/ReportTemplate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace usws {

// One reason a template may not be saved, with the line of the saved text it
// concerns (0 when it concerns the whole file).
struct TemplateProblem
{
    int line = 0;
    QString item; // the band or object it concerns
    QString text; // the whole message, line included
};

// The checks a template passes before the designer saves it, so that the
// report format folder never receives a file the engine cannot read or that
// fills the wrong objects: the text parses, names are unique, every data
// reference names a column of the case table, and the names the program
// fills sit on objects of the kind it fills.
class TemplateChecker final
{
public:
    // Checks the model as it would be saved: lines are those of the saved text.
    static QList<TemplateProblem> check(const ReportTemplate &report, const QStringList &columns = patientColumns());
    // Checks a template text (a parse error gives its line).
    static QList<TemplateProblem> check(const QByteArray &text, const QStringList &columns = patientColumns());

    // The columns of the case table offered to templates as data set "db".
    static const QStringList &patientColumns();

    // The names the program fills and the kind each must have.
    enum class ContractKind { Text, Picture };
    struct ContractName
    {
        QString name;
        ContractKind kind;
    };
    static const QList<ContractName> &contractNames();
    // Text objects: text or rich text; pictures: picture objects.
    static bool fits(ContractKind kind, ObjectKind objectKind);
    // Whether `name` is one the program fills.
    static bool isContractName(const QString &name);

private:
    static QList<TemplateProblem> checkModel(const ReportTemplate &report, const QStringList &columns,
                                             const QList<int> &lines);
};

} // namespace usws

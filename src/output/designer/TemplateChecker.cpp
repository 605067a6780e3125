/*
 * Validates a template before it is saved and reports each problem with the line of the saved text
 * it concerns. `check` on a model first writes it and collects each band's and object's line. It
 * then runs the model checks and, only if those pass, parses the written text and checks the
 * parsed result again. `itemLines` and the writer's line recording walk bands and objects in the
 * same order, and `checkModel` relies on this by consuming one line per band and per object with a
 * single counter.
 */
#include "TemplateChecker.h"

#include "cases/Schema.h"
#include "output/ReportFields.h"
#include "output/ReportTemplateWriter.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace usws {

namespace {

// A positive line adds a line prefix and a non-empty item adds a name prefix, so a whole-file
// problem carries only the reason.
TemplateProblem problem(int line, const QString &item, const QString &why)
{
    const QString where = line > 0 ? QStringLiteral("第 %1 行: ").arg(line) : QString();
    const QString who = item.isEmpty() ? QString() : item + QStringLiteral(": ");
    return TemplateProblem{line, item, where + who + why};
}

// The line of each band and object of a template text, in document order.
QList<int> itemLines(const QByteArray &text)
{
    // Only children of the root named "band" count, at depth 2, together with every element
    // directly inside a band, at depth 3. Deeper elements such as a picture's data are skipped.
    QList<int> lines;
    QXmlStreamReader xml(text);
    int depth = 0;
    bool inBand = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && xml.name() == QLatin1String("band")) {
                inBand = true;
                lines << int(xml.lineNumber());
            } else if (depth == 3 && inBand) {
                lines << int(xml.lineNumber());
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // Leaving a depth-2 element ends the band, so depth-3 elements under any other
            // top-level element are not counted.
            if (depth == 2)
                inBand = false;
            --depth;
        }
    }
    return lines;
}

// The texts of an object that the engine reads data references from.
QList<ReportFields::Reference> referencesOf(const ReportObject &o)
{
    // The visibility condition is read for every kind; the other texts depend on the kind, and
    // lines and rectangles contribute nothing else.
    QList<ReportFields::Reference> refs = ReportFields::conditionReferences(o.visibleIf);
    if (o.kind == ObjectKind::Text)
        refs << ReportFields::references(o.content);
    if (o.kind == ObjectKind::Rich)
        refs << ReportFields::references(o.source) << ReportFields::references(o.fallback);
    if (o.kind == ObjectKind::Picture)
        refs << ReportFields::references(o.fileExpr);
    return refs;
}

} // namespace

const QStringList &TemplateChecker::patientColumns()
{
    // Built once from the base schema's "patient" table and reused by every later call.
    static const QStringList columns = [] {
        QStringList names;
        for (const Schema::Table &t : Schema::baseTables())
            if (t.name == QLatin1String("patient"))
                for (const Schema::Column &c : t.columns)
                    names << c.name;
        return names;
    }();
    return columns;
}

const QList<TemplateChecker::ContractName> &TemplateChecker::contractNames()
{
    // Built once: the header text names, logos, Picture1 to Picture6, Picturecl and the report
    // body names, each with the kind it must have.
    static const QList<ContractName> names = [] {
        QList<ContractName> list;
        for (const char *n : {"hostname", "hostname1", "reportTitle"})
            list << ContractName{QString::fromLatin1(n), ContractKind::Text};
        for (const char *n : {"logo", "logo1"})
            list << ContractName{QString::fromLatin1(n), ContractKind::Picture};
        for (int i = 1; i <= 6; ++i)
            list << ContractName{QStringLiteral("Picture%1").arg(i), ContractKind::Picture};
        list << ContractName{QStringLiteral("Picturecl"), ContractKind::Picture};
        for (const char *n : {"dbjinchasuojian", "dbjianchajielun", "Memo44"})
            list << ContractName{QString::fromLatin1(n), ContractKind::Text};
        return list;
    }();
    return names;
}

// A picture name needs a picture object; a text name accepts a text or rich object.
bool TemplateChecker::fits(ContractKind kind, ObjectKind objectKind)
{
    if (kind == ContractKind::Picture)
        return objectKind == ObjectKind::Picture;
    return objectKind == ObjectKind::Text || objectKind == ObjectKind::Rich;
}

bool TemplateChecker::isContractName(const QString &name)
{
    for (const ContractName &c : contractNames())
        if (c.name == name)
            return true;
    return false;
}

// Model problems are returned on their own; the text is parsed and checked only when the model has
// none.
QList<TemplateProblem> TemplateChecker::check(const ReportTemplate &report, const QStringList &columns)
{
    QList<int> lines;
    const QByteArray text = ReportTemplateWriter::write(report, &lines);
    QList<TemplateProblem> problems = checkModel(report, columns, lines);
    if (!problems.isEmpty())
        return problems;
    // What passed the model checks must also read back: the saved file is
    // what the engine sees.
    return check(text, columns);
}

QList<TemplateProblem> TemplateChecker::check(const QByteArray &text, const QStringList &columns)
{
    // The size limit is tested before parsing.
    if (text.size() > ReportTemplate::MaxFileBytes)
        return {problem(0, {}, QStringLiteral("报告格式文件过大 (超过 16 MB)"))};
    int errorLine = 0;
    const Result<ReportTemplate> parsed = ReportTemplate::parse(text, &errorLine);
    // A parse failure gives a single problem at the parser's error line, with no item.
    if (!parsed)
        return {TemplateProblem{errorLine, {}, parsed.error()}};
    return checkModel(parsed.value(), columns, itemLines(text));
}

QList<TemplateProblem> TemplateChecker::checkModel(const ReportTemplate &report, const QStringList &columns,
                                                   const QList<int> &lines)
{
    // Column names are compared in lower case, so "Name" and "name" both match a column "name".
    QSet<QString> known;
    for (const QString &c : columns)
        known.insert(c.toLower());
    QHash<QString, ContractKind> contract;
    for (const ContractName &c : contractNames())
        contract.insert(c.name, c.kind);

    QList<TemplateProblem> problems;
    QSet<QString> names;
    int index = 0;
    // Bands and objects share one name set, so an object cannot reuse a band's name. The first
    // holder is accepted and every later repeat is reported. Empty names are never compared.
    auto nameOnce = [&](const QString &name, int line) {
        if (name.isEmpty())
            return;
        if (names.contains(name))
            problems << problem(line, name, QStringLiteral("名称重复"));
        names.insert(name);
    };
    for (const ReportBand &band : report.bands) {
        // `value` gives 0 past the end of `lines`, so a missing line yields a problem without a
        // line prefix.
        const int bandLine = lines.value(index++);
        nameOnce(band.name, bandLine);
        if (band.height < 0)
            problems << problem(bandLine, band.name, QStringLiteral("高度不能为负"));
        if (contract.contains(band.name))
            problems << problem(bandLine, band.name, QStringLiteral("此名称由程序填写，不能用作带区名称"));
        // An empty anchor counts as found. Otherwise only the objects of the same band are
        // searched.
        bool anchorFound = band.pictureAnchor.isEmpty();
        for (const ReportObject &o : band.objects) {
            const int line = lines.value(index++);
            nameOnce(o.name, line);
            anchorFound = anchorFound || o.name == band.pictureAnchor;
            // Lines have no rectangle and are exempt from the size check.
            if (o.kind != ObjectKind::Line && (o.rect.width() < 0 || o.rect.height() < 0))
                problems << problem(line, o.name, QStringLiteral("宽度和高度不能为负"));
            const auto c = contract.constFind(o.name);
            if (c != contract.constEnd() && !fits(*c, o.kind))
                problems << problem(line, o.name,
                                    *c == ContractKind::Picture ? QStringLiteral("此名称由程序填入图片，应为图片对象")
                                                                : QStringLiteral("此名称由程序填入文字，应为文本对象"));
            // Each reference is tested in turn: first whether it is readable, then its data set,
            // then its column. Only the first failing test is reported.
            for (const ReportFields::Reference &r : referencesOf(o)) {
                if (!r.readable)
                    problems << problem(line, o.name, QStringLiteral("无法识别的字段: [%1]").arg(r.text));
                // "db" is the case row, "dbMqry" a row of the case search's list:
                // both offer the columns of the case table.
                else if (r.dataset != QLatin1String("db") && r.dataset != QLatin1String("dbMqry"))
                    problems << problem(line, o.name, QStringLiteral("未知的数据集: ") + r.dataset);
                else if (!known.contains(r.column.toLower()))
                    problems << problem(line, o.name, QStringLiteral("未知的字段: %1.%2").arg(r.dataset, r.column));
            }
        }
        // Reported on the band's line once all its objects have been seen.
        if (!anchorFound)
            problems << problem(bandLine, band.name, QStringLiteral("图片规则的基准对象不存在: ") + band.pictureAnchor);
    }
    return problems;
}

} // namespace usws

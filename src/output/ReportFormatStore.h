#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

// The report format folder "reportformat" of the station: one template file
// per report format. Names stored in cases and settings are bare file names;
// names of the older format ("a4.fr3") find the template of the same base name.
class ReportFormatStore final
{
public:
    explicit ReportFormatStore(QString folder);

    QString folder() const { return m_folder; }
    // The template files of the folder, sorted by name.
    QStringList formats() const;

    // True for a plain file name: no folder part, no "..", no drive.
    static bool isBareName(const QString &name);
    // The path of the template a stored name means, or the message
    // "报告格式文件不存在,请确保报告格式正确!" when there is none.
    Result<QString> resolve(const QString &name) const;
    // The listed file name a stored name resolves to ("a4.fr3" -> "a4.rptml").
    Result<QString> listedName(const QString &name) const;

    static QString missingText();
    static QString extension() { return QStringLiteral(".rptml"); }

    // "恢复默认的报告格式": writes the templates shipped inside the program
    // over the folder's copies (other files stay). Returns the names written.
    Result<QStringList> restoreShipped() const;
    static QStringList shippedFormats();

private:
    QString m_folder;
};

} // namespace usws

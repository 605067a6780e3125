#include "ReportFonts.h"

#include "core/AppLog.h"

#include <QFileInfo>
#include <QFont>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>

namespace usws {

bool loadFontAliases(const QString &file)
{
    if (!QFileInfo(file).isFile()) {
        appLog(QStringLiteral("字体"), QStringLiteral("没有字体别名文件 ") + file);
        return false;
    }
    const QByteArray path = QFile::encodeName(file);
    // Aliases are applied when a face is looked up, so they take effect for
    // every font asked for after this, also in a running application.
    if (!FcConfigParseAndLoad(FcConfigGetCurrent(), reinterpret_cast<const FcChar8 *>(path.constData()), FcTrue)) {
        appLog(QStringLiteral("字体"), QStringLiteral("字体别名文件不能读取 ") + file);
        return false;
    }
    return true;
}

QString shownFontFamily(const QString &family)
{
    return QFontInfo(QFont(family)).family();
}

} // namespace usws

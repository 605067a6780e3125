/*
 * Reads the title list into a ReportTitles, decoding its bytes with decodeLegacyText and keeping
 * each non-blank line, with carriage returns removed, as one title.
 */
#include "shell/ReportTitles.h"

#include "core/IniFile.h"

#include <QFile>

namespace usws {

ReportTitles ReportTitles::load(const QString &listFile, int titleNum)
{
    ReportTitles r;
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly)) {
        r.titles = {defaultTitle()};
        return r;
    }
    const QString text = decodeLegacyText(f.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.trimmed().isEmpty())
            r.titles.append(line);
    }
    // With three titles, titleNum 2 selects the third; titleNum 3 or -1 appends the default title
    // as a fourth entry and selects index 3.
    if (titleNum >= 0 && titleNum < r.titles.size()) {
        r.selected = titleNum;
    } else {
        r.titles.append(defaultTitle());
        r.selected = int(r.titles.size()) - 1;
    }
    return r;
}

} // namespace usws

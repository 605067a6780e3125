#include "OutputSettings.h"

#include "core/ConfigStore.h"

namespace usws {

const QString OutputSettings::PrintSection = QStringLiteral("/config/Print");
const QString OutputSettings::ReportFontSection = QStringLiteral("/config/招告编辑器");
const QString OutputSettings::ReportFontSizeKey = QStringLiteral("ReportFontSize");
const QString OutputSettings::CutSection = QStringLiteral("/config/PrtImageCut");
const QString OutputSettings::AutoCutKey = QStringLiteral("Autocut");

OutputSettings OutputSettings::read(ConfigStore &store)
{
    OutputSettings s;
    s.defaultFormat = store.readString(PrintSection, QStringLiteral("DefaultRptFmt"), s.defaultFormat);
    s.showPrintDialog = store.readBool(PrintSection, QStringLiteral("showprintdialog"), false);
    s.wordPrint = store.readBool(PrintSection, QStringLiteral("WordPrint"), false);
    s.fontUsed = store.readBool(PrintSection, QStringLiteral("font_used"), true);
    s.fontName = store.readString(PrintSection, QStringLiteral("font_fontname"), s.fontName);
    s.fontCharset = store.readString(PrintSection, QStringLiteral("font_charset"), s.fontCharset);
    s.useOutDir = store.readBool(QStringLiteral("/config/pacs"), QStringLiteral("B_UseOutImgDir"), false);
    s.autoCut = store.readBool(CutSection, AutoCutKey, false);
    s.createNewCaseAfterPrint =
        store.readBool(QStringLiteral("/config/patient"), QStringLiteral("CreateNewPatientArterPrinted"), true);
    s.reportFontSize = store.readIntegerOr(ReportFontSection, ReportFontSizeKey, 12);
    s.hospitalName = store.readString(QStringLiteral("/config/医院"), QStringLiteral("医院名称"), s.hospitalName);
    s.logoFile = store.readString(QStringLiteral("/config/医院"), QStringLiteral("院标"), QString());
    return s;
}

ContractValues OutputSettings::contractValues(const QString &caseImageDir, const QString &reportTitle) const
{
    ContractValues v;
    v.hospitalName = hospitalName;
    v.logoFile = logoFile;
    if (!reportTitle.isEmpty())
        v.reportTitle = reportTitle;
    v.reportFontSize = reportFontSize;
    v.fontUsed = fontUsed;
    v.fontName = fontName;
    v.caseImageDir = caseImageDir;
    return v;
}

} // namespace usws

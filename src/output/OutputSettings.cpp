#include "OutputSettings.h"

#include "config/SettingsCatalogue.h"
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
    s.useOutDir = storedBool(store, keys::UseOutImgDir);
    s.autoCut = store.readBool(CutSection, AutoCutKey, false);
    s.createNewCaseAfterPrint = storedBool(store, keys::NewCaseAfterPrint);
    s.reportFontSize = store.readIntegerOr(ReportFontSection, ReportFontSizeKey, 12);
    s.hospitalName = storedString(store, keys::HospitalName);
    s.logoFile = storedString(store, keys::HospitalLogo);
    const QString customUi = QStringLiteral("/config/CustomUI");
    s.useExField0 = store.readBool(customUi, QStringLiteral("B_useExFieldBit0"), false);
    s.exField0Caption = store.readString(customUi, QStringLiteral("ExFieldBit0"), QString());
    s.useExField1 = store.readBool(customUi, QStringLiteral("B_useExFieldBit1"), false);
    s.exField1Caption = store.readString(customUi, QStringLiteral("ExFieldBit1"), QString());
    s.feeCheckSystem = store.readBool(QStringLiteral("/config/HIS"), QStringLiteral("FangLouFei_System"), false);
    return s;
}

Status OutputSettings::storePrintFlag(ConfigStore &store, const QString &key, bool value)
{
    const Status written = store.writeBool(PrintSection, key, value);
    return written ? store.save() : written;
}

Status OutputSettings::storeDefaultFormat(ConfigStore &store, const QString &name)
{
    const Status written = store.writeString(PrintSection, QStringLiteral("DefaultRptFmt"), name);
    return written ? store.save() : written;
}

Status OutputSettings::storeForcedFont(ConfigStore &store, bool used, bool followCharset, const QString &charset,
                                       const QString &fontName)
{
    for (const Status &s : {store.writeBool(PrintSection, QStringLiteral("font_used"), used),
                            store.writeBool(PrintSection, QStringLiteral("font_fontChange"), followCharset),
                            store.writeString(PrintSection, QStringLiteral("font_charset"), charset),
                            store.writeString(PrintSection, QStringLiteral("font_fontname"), fontName)})
        if (!s)
            return s;
    return store.save();
}

const QStringList &OutputSettings::charsetNames()
{
    static const QStringList names = {
        QStringLiteral("ANSI_CHARSET"),   QStringLiteral("DEFAULT_CHARSET"),    QStringLiteral("SYMBOL_CHARSET"),
        QStringLiteral("MAC_CHARSET"),    QStringLiteral("SHIFTJIS_CHARSET"),   QStringLiteral("HANGEUL_CHARSET"),
        QStringLiteral("JOHAB_CHARSET"),  QStringLiteral("GB2312_CHARSET"),     QStringLiteral("CHINESEBIG5_CHARSET"),
        QStringLiteral("GREEK_CHARSET"),  QStringLiteral("TURKISH_CHARSET"),    QStringLiteral("HEBREW_CHARSET"),
        QStringLiteral("ARABIC_CHARSET"), QStringLiteral("BALTIC_CHARSET"),     QStringLiteral("RUSSIAN_CHARSET"),
        QStringLiteral("THAI_CHARSET"),   QStringLiteral("EASTEUROPE_CHARSET"), QStringLiteral("OEM_CHARSET")};
    return names;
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

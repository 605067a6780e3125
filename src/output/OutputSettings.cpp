/*
 * Reads the report-output settings from the config store into one struct and writes back the few
 * keys that the format window and the preview change. Each store method writes its keys and saves
 * config.xml only when every write succeeded, otherwise returning the first failed status.
 * contractValues() maps the settings to the values a report is bound with.
 */
#include "OutputSettings.h"

#include "config/SettingsCatalogue.h"
#include "core/ConfigStore.h"

namespace usws {

using namespace outputkeys;

OutputSettings OutputSettings::read(ConfigStore &store)
{
    OutputSettings s;
    // Every one of the struct's fields is assigned here, so its member initialisers never decide
    // what read() yields.
    s.defaultFormat = storedString(store, DefaultFormat);
    s.showPrintDialog = storedBool(store, ShowPrintDialog);
    s.wordPrint = storedBool(store, keys::WordPrint);
    s.fontUsed = storedBool(store, FontUsed);
    s.fontName = storedString(store, FontName);
    s.fontCharset = storedString(store, FontCharset);
    s.useOutDir = storedBool(store, keys::UseOutImgDir);
    s.autoCut = storedBool(store, AutoCut);
    s.createNewCaseAfterPrint = storedBool(store, keys::NewCaseAfterPrint);
    s.reportFontSize = storedInt(store, ReportFontSize);
    s.hospitalName = storedString(store, keys::HospitalName);
    s.logoFile = storedString(store, keys::HospitalLogo);
    s.useExField0 = storedBool(store, keys::UseExFieldBit0);
    s.exField0Caption = storedString(store, keys::ExFieldBit0Caption);
    s.useExField1 = storedBool(store, keys::UseExFieldBit1);
    s.exField1Caption = storedString(store, keys::ExFieldBit1Caption);
    s.feeCheckSystem = storedBool(store, keys::FeeCheckSystem);
    return s;
}

Status OutputSettings::storeFlag(ConfigStore &store, SettingRef key, bool value)
{
    // The save runs only after a successful write. A failed write is returned as it is, and
    // config.xml is not saved.
    const Status written = store.writeBool(key.sectionName(), key.keyName(), value);
    return written ? store.save() : written;
}

Status OutputSettings::storeDefaultFormat(ConfigStore &store, const QString &name)
{
    const Status written = store.writeString(DefaultFormat.sectionName(), DefaultFormat.keyName(), name);
    return written ? store.save() : written;
}

Status OutputSettings::storeForcedFont(ConfigStore &store, bool used, bool followCharset, const QString &charset,
                                       const QString &fontName)
{
    // All four writes run, left to right, while the braced list is built, before any result is
    // checked. The loop then returns the first failure, so a later write may already have happened
    // when an earlier one failed.
    for (const Status &s : {store.writeBool(FontUsed.sectionName(), FontUsed.keyName(), used),
                            store.writeBool(FontChange.sectionName(), FontChange.keyName(), followCharset),
                            store.writeString(FontCharset.sectionName(), FontCharset.keyName(), charset),
                            store.writeString(FontName.sectionName(), FontName.keyName(), fontName)})
        if (!s)
            return s;
    return store.save();
}

const QStringList &OutputSettings::charsetNames()
{
    // This is a function-local static, built once on the first call, so the returned reference
    // stays valid for the whole run.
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
    // Only hospital, logo, font size, the forced-font flag and the font family go into the
    // contract. The charset and the print flags do not.
    v.hospitalName = hospitalName;
    v.logoFile = logoFile;
    // An empty title keeps ContractValues' own reportTitle rather than overwriting it with an
    // empty string.
    if (!reportTitle.isEmpty())
        v.reportTitle = reportTitle;
    v.reportFontSize = reportFontSize;
    v.fontUsed = fontUsed;
    v.fontName = fontName;
    v.caseImageDir = caseImageDir;
    return v;
}

} // namespace usws

#pragma once

#include "ReportContract.h"

#include "config/SettingsCatalogue.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

class ConfigStore;

// The keys of report output; each is in the settings catalogue with its
// default ("WordPrint" is keys::WordPrint).
namespace outputkeys {
inline constexpr SettingRef DefaultFormat{u"/config/Print", u"DefaultRptFmt"};
inline constexpr SettingRef ShowPrintDialog{u"/config/Print", u"showprintdialog"};
inline constexpr SettingRef Wysiwyg{u"/config/Print", u"Wysiwyg"};
inline constexpr SettingRef FontUsed{u"/config/Print", u"font_used"};
inline constexpr SettingRef FontChange{u"/config/Print", u"font_fontChange"};
inline constexpr SettingRef FontName{u"/config/Print", u"font_fontname"};
inline constexpr SettingRef FontCharset{u"/config/Print", u"font_charset"};
inline constexpr SettingRef AutoCut{u"/config/PrtImageCut", u"Autocut"};
// The section name is spelt this way in every config.xml.
inline constexpr SettingRef ReportFontSize{u"/config/招告编辑器", u"ReportFontSize"};
} // namespace outputkeys

// The settings of report output, read from config.xml when they are needed
// (the format window and the preview change some of them while running).
struct OutputSettings
{
    QString defaultFormat = QStringLiteral("a4.fr3");
    bool showPrintDialog = false;
    bool wordPrint = false;
    bool useOutDir = false;
    bool autoCut = false;
    bool createNewCaseAfterPrint = true;
    bool fontUsed = true;
    QString fontName = QStringLiteral("宋体");
    QString fontCharset = QStringLiteral("DEFAULT_CHARSET");
    int reportFontSize = 12;
    QString hospitalName = QStringLiteral("xx人民医院");
    QString logoFile;
    // The preview's two extra yes/no boxes ("/config/CustomUI") and the
    // fee-check program ("/config/HIS" "FangLouFei_System").
    bool useExField0 = false;
    QString exField0Caption;
    bool useExField1 = false;
    QString exField1Caption;
    bool feeCheckSystem = false;

    static OutputSettings read(ConfigStore &store);
    // Stores one yes/no key ("WordPrint", "Wysiwyg", "showprintdialog",
    // "Autocut", ...) and saves config.xml at once.
    static Status storeFlag(ConfigStore &store, SettingRef key, bool value);
    static Status storeDefaultFormat(ConfigStore &store, const QString &name);
    // "强制使用字符集" of the format window: "font_used", "font_fontChange",
    // "font_charset", "font_fontname". The charset name is kept for other
    // stations; only the font family matters to the fonts here.
    static Status storeForcedFont(ConfigStore &store, bool used, bool followCharset, const QString &charset,
                                  const QString &fontName);
    // The 18 standard charset names the setting may hold.
    static const QStringList &charsetNames();
    // The contract values for a case folder and the current report title.
    ContractValues contractValues(const QString &caseImageDir, const QString &reportTitle) const;
};

} // namespace usws

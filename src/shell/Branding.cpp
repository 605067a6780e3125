/*
 * Builds the branding record: builtIn sets the fixed title, a company name and single-space
 * contact fields, and load overlays each value found in the INI file's config and VideoCard
 * sections on top of that, key by key.
 */
#include "shell/Branding.h"

#include "core/IniFile.h"

namespace usws {

QString Branding::builtInTitle()
{
    return QStringLiteral("超声影像工作站");
}

Branding Branding::builtIn()
{
    Branding b;
    b.appName = builtInTitle();
    b.mainFormCaption = builtInTitle();
    b.companyName = QStringLiteral("XX科技有限公司");
    // The short name copies the built-in company name, so load keeps that value when the file sets
    // Company_name but not Company_JianCheng.
    b.companyShortName = b.companyName;
    const QString blank = QStringLiteral(" ");
    b.companyAddress = blank;
    b.companyWebUrl = blank;
    b.companyEmail = blank;
    b.companyTel = blank;
    b.companyFax = blank;
    b.companyMobile = blank;
    return b;
}

Branding Branding::load(const QString &path)
{
    const IniFile ini = IniFile::load(path);
    Branding b = builtIn();
    // A missing file yields the built-in record unchanged, every capture-card choice left at true.
    if (!ini.exists())
        return b;
    const QString s = QStringLiteral("config");
    b.appName = ini.value(s, QStringLiteral("AppName"), b.appName);
    b.mainFormCaption = ini.value(s, QStringLiteral("MainFormCaption"), b.mainFormCaption);
    b.companyName = ini.value(s, QStringLiteral("Company_name"), b.companyName);
    b.companyShortName = ini.value(s, QStringLiteral("Company_JianCheng"), b.companyShortName);
    b.companyAddress = ini.value(s, QStringLiteral("Company_Address"), b.companyAddress);
    b.companyWebUrl = ini.value(s, QStringLiteral("Comany_WebUrl"), b.companyWebUrl);
    b.companyEmail = ini.value(s, QStringLiteral("Company_Email"), b.companyEmail);
    b.companyTel = ini.value(s, QStringLiteral("Company_Tel"), b.companyTel);
    b.companyFax = ini.value(s, QStringLiteral("Company_Fax"), b.companyFax);
    b.companyMobile = ini.value(s, QStringLiteral("Company_Mobile"), b.companyMobile);
    const QString v = QStringLiteral("VideoCard");
    // Each capture-card key absent from VideoCard leaves its choice shown.
    b.showSdk3000 = ini.boolValue(v, QStringLiteral("B_ShowSdk3000"), true);
    b.showVt220 = ini.boolValue(v, QStringLiteral("B_ShowVt220"), true);
    b.showOk = ini.boolValue(v, QStringLiteral("B_ShowOK"), true);
    b.showDshow = ini.boolValue(v, QStringLiteral("B_Dshow"), true);
    b.showDataPath = ini.boolValue(v, QStringLiteral("B_ShowDataPath"), true);
    b.showVt133 = ini.boolValue(v, QStringLiteral("B_ShowVT133"), true);
    b.showVt330 = ini.boolValue(v, QStringLiteral("B_ShowVT330"), true);
    return b;
}

} // namespace usws

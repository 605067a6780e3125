#pragma once

#include <QString>

namespace usws {

// The branding record, read once from "backimage\\boad.gif" (an INI file
// despite its name). When the file is missing the built-in texts apply.
struct Branding
{
    QString appName;
    QString mainFormCaption;
    QString companyName;
    QString companyShortName;
    QString companyAddress;
    QString companyWebUrl;
    QString companyEmail;
    QString companyTel;
    QString companyFax;
    QString companyMobile;
    // Capture-card choices of the video menu, in menu order: SDK3000, VT-220,
    // OK, DirectShow, HD (DGC133), VT-133, VT-330.
    bool showSdk3000 = true;
    bool showVt220 = true;
    bool showOk = true;
    bool showDshow = true;
    bool showDataPath = true;
    bool showVt133 = true;
    bool showVt330 = true;

    static QString builtInTitle();
    static Branding builtIn();
    static Branding load(const QString &path);
};

} // namespace usws

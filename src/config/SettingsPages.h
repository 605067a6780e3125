#pragma once

#include "SettingsCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace usws {

// The editors the settings window offers for one key.
enum class ControlKind {
    Check,       // tick box
    Integer,     // one-line box, strict integer
    Text,        // one-line box
    Password,    // one-line box that never shows the stored value
    MultiLine,   // several lines, stored joined by CR LF
    ChoiceIndex, // fixed list; the entry's index is stored
    ChoiceValue, // fixed list; the entry's text is stored
    FunctionKey, // F1..F12, stored as the Windows virtual-key code
    SerialPort,  // the serial ports the system reports; the name is stored
    File,        // one-line box with a file chooser
};

// One control of a page. Its key's type, default and effect come from the
// settings catalogue; the page only says how it looks and when it stores.
struct PageControl
{
    ControlKind kind = ControlKind::Check;
    QString caption;
    SettingRef key{};
    // True: the control stores its key itself (a click, a choice). False:
    // the button of its group stores it.
    bool storesOnChange = true;
    QStringList choices;
    QString suffix;      // text after the editor ("分钟")
    QString hint;        // tool tip
    QString confirmText; // message after a store of its own
    int minimum = 0;     // integer range of a spin box (ChoiceIndex and
    int maximum = 0;     // Integer ignore it when both are 0)
};

// Controls shown together, with the button that stores them.
struct PageGroup
{
    QString title; // frame caption; "" for a plain row
    QString note;  // fixed text shown in the frame
    QList<PageControl> controls;
    QString button;      // caption of the storing button; "" when none
    QString confirmText; // message after the button stored
    // Nothing is stored while a text box of the group is empty.
    bool skipWhenEmpty = false;
};

// One page of the settings window as a plain list of keys.
struct SettingsPageDef
{
    QString node;       // text of the navigation node
    QString caption;    // the page's caption
    QString objectName; // stable name for tests and screenshots
    QString heading;    // text at the top of the page, "" for none
    QList<PageGroup> groups;
};

// The thirteen pages in tree order. Database lists, the INI files of the
// companion modules and the server-share test are added by the window; the
// page definition holds the keys of config.xml (and of secrets.ini).
const QList<SettingsPageDef> &settingsPages();
const SettingsPageDef *findSettingsPage(const QString &node);
// The window's hint above every page.
QString settingsWindowHint();

// Every control of every page, for checks and tests.
QList<PageControl> allPageControls();

} // namespace usws

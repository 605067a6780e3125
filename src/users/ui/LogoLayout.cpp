/*
 * Reads and writes the login window's layout file, keyed by the fixed list of control object
 * names. apply looks each name up among the form's children and overrides caption, position, font,
 * colours, background fill and visibility only for the keys that section holds. save writes every
 * found control's current state back in the same order and format. Colours pass through parseColor
 * and colorText, which use BGR byte order, and font styles through applyStyles and stylesText, so
 * a saved file read back gives the same look.
 */
#include "users/ui/LogoLayout.h"

#include "core/AtomicFile.h"
#include "core/IniFile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace usws::LogoLayout {

namespace {

// Named colours, looked up by lower-cased text so "clNavy" and "CLNAVY" match. Unlike numeric
// colours, these values are RGB and go through QColor::fromRgb, not fromBgr.
const QHash<QString, QRgb> &namedColors()
{
    static const QHash<QString, QRgb> names = {
        {QStringLiteral("clblack"), 0x000000},      {QStringLiteral("clmaroon"), 0x800000},
        {QStringLiteral("clgreen"), 0x008000},      {QStringLiteral("clolive"), 0x808000},
        {QStringLiteral("clnavy"), 0x000080},       {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x008080},       {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clgrey"), 0x808080},       {QStringLiteral("clsilver"), 0xC0C0C0},
        {QStringLiteral("clred"), 0xFF0000},        {QStringLiteral("cllime"), 0x00FF00},
        {QStringLiteral("clyellow"), 0xFFFF00},     {QStringLiteral("clblue"), 0x0000FF},
        {QStringLiteral("clfuchsia"), 0xFF00FF},    {QStringLiteral("claqua"), 0x00FFFF},
        {QStringLiteral("clwhite"), 0xFFFFFF},      {QStringLiteral("clbtnface"), 0xF0F0F0},
        {QStringLiteral("clwindow"), 0xFFFFFF},     {QStringLiteral("clwindowtext"), 0x000000},
        {QStringLiteral("clhighlight"), 0x0078D7},  {QStringLiteral("clcream"), 0xFFFBF0},
        {QStringLiteral("clmoneygreen"), 0xC0DCC0}, {QStringLiteral("clskyblue"), 0xA6CAF0},
        {QStringLiteral("clmedgray"), 0xA4A0A0},
    };
    return names;
}

// The low byte is red, then green, then blue, so 0x0000FF gives (255, 0, 0); bits above the third
// byte are dropped.
QColor fromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A line edit not in Normal echo mode yields an empty caption, so save does not write a masked
// password to the file.
QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->echoMode() == QLineEdit::Normal ? e->text() : QString();
    return {};
}

// Only labels and buttons take a caption; other widget kinds are left as they are.
void setCaption(QWidget *w, const QString &caption)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(caption);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(caption);
}

QString boolText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

const QStringList &controlNames()
{
    static const QStringList names = {
        QStringLiteral("L_CanPinName"), QStringLiteral("L_Ver"),      QStringLiteral("L_VerEX"),
        QStringLiteral("L_GongHao"),    QStringLiteral("L_userName"), QStringLiteral("Sb_PassWord"),
        QStringLiteral("ghcombox"),     QStringLiteral("usercombox"), QStringLiteral("pwedit"),
        QStringLiteral("Bevel_Line"),   QStringLiteral("SB_OK"),      QStringLiteral("SB_Exit"),
    };
    return names;
}

// Tries a colour name, then a "$" hex value, then a decimal number, so "$000000FF" and "255" both
// give red. Blank or unparsable text gives nothing, and callers then keep the current colour.
std::optional<QColor> parseColor(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto named = namedColors().constFind(t.toLower());
    if (named != namedColors().constEnd())
        return QColor::fromRgb(*named);
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        const quint32 v = t.mid(1).toUInt(&ok, 16);
        return ok ? std::optional<QColor>(fromBgr(v)) : std::nullopt;
    }
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < 0 || v > 0xFFFFFF)
        return std::nullopt; // system colours (negative) and nonsense
    return fromBgr(quint32(v));
}

// The inverse of the "$" form of parseColor: red (255, 0, 0) becomes BGR 0x0000FF, written as
// "$000000FF" with eight upper-case digits. Alpha is not kept.
QString colorText(const QColor &color)
{
    const quint32 bgr = quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
    return QLatin1Char('$') + QStringLiteral("%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

// Each flag is set or cleared by a case-insensitive substring test, so "[fsBold]" makes the font
// bold and also turns off any italic, underline or strike-out it had.
void applyStyles(QFont &font, const QString &styles)
{
    const QString s = styles.toLower();
    font.setBold(s.contains(QLatin1String("fsbold")));
    font.setItalic(s.contains(QLatin1String("fsitalic")));
    font.setUnderline(s.contains(QLatin1String("fsunderline")));
    font.setStrikeOut(s.contains(QLatin1String("fsstrikeout")));
}

QString stylesText(const QFont &font)
{
    QStringList parts;
    if (font.bold())
        parts << QStringLiteral("fsBold");
    if (font.italic())
        parts << QStringLiteral("fsItalic");
    if (font.underline())
        parts << QStringLiteral("fsUnderline");
    if (font.strikeOut())
        parts << QStringLiteral("fsStrikeOut");
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

void apply(QWidget *form, const IniFile &ini)
{
    // A missing file leaves the form untouched.
    if (!ini.exists())
        return;
    // Names in the list that the form lacks are skipped, and so are file sections whose names are
    // not in the list.
    for (const QString &name : controlNames()) {
        QWidget *w = form->findChild<QWidget *>(name);
        if (!w)
            continue;
        if (ini.hasKey(name, QStringLiteral("caption")))
            setCaption(w, ini.value(name, QStringLiteral("caption")));
        // Top and Left are independent: a section with only Top=40 moves the control to y 40 and
        // keeps its x.
        bool okTop = false;
        bool okLeft = false;
        const int top = ini.value(name, QStringLiteral("Top")).toInt(&okTop);
        const int left = ini.value(name, QStringLiteral("Left")).toInt(&okLeft);
        if (okTop || okLeft)
            w->move(okLeft ? left : w->x(), okTop ? top : w->y());
        QFont font = w->font();
        if (ini.hasKey(name, QStringLiteral("FontName")))
            font.setFamily(ini.value(name, QStringLiteral("FontName"), QStringLiteral("宋体")));
        bool okSize = false;
        const int size = ini.value(name, QStringLiteral("FontSize")).toInt(&okSize);
        // A zero or negative size, or non-numeric text, keeps the current point size.
        if (okSize && size > 0)
            font.setPointSize(size);
        if (ini.hasKey(name, QStringLiteral("FontStyles")))
            applyStyles(font, ini.value(name, QStringLiteral("FontStyles"), QStringLiteral("[]")));
        w->setFont(font);
        // The control is resized after the font change so that the new text size fits.
        w->adjustSize();
        QPalette pal = w->palette();
        // The font colour goes to three palette roles so that labels, buttons and text fields all
        // show it.
        if (const auto fc = parseColor(ini.value(name, QStringLiteral("FontColor")))) {
            pal.setColor(QPalette::WindowText, *fc);
            pal.setColor(QPalette::ButtonText, *fc);
            pal.setColor(QPalette::Text, *fc);
        }
        const auto bg = parseColor(ini.value(name, QStringLiteral("Color")));
        if (bg) {
            pal.setColor(QPalette::Window, *bg);
            pal.setColor(QPalette::Button, *bg);
            pal.setColor(QPalette::Base, *bg);
        }
        w->setPalette(pal);
        // Without a Transparent key, a control counts as transparent when no valid background
        // colour was read. Only labels act on it, by turning background filling on or off.
        const bool transparent = ini.boolValue(name, QStringLiteral("Transparent"), !bg.has_value());
        if (qobject_cast<QLabel *>(w))
            w->setAutoFillBackground(!transparent);
        // Visibility changes only when the key is present.
        if (ini.hasKey(name, QStringLiteral("Visible")))
            w->setVisible(ini.boolValue(name, QStringLiteral("Visible"), true));
    }
}

// Each found control gets a section with all ten keys, CRLF line endings and a blank line after
// it. The whole text is encoded as UTF-8 and writeFileAtomically's status is returned.
Status save(QWidget *form, const QString &path)
{
    QString text;
    for (const QString &name : controlNames()) {
        QWidget *w = form->findChild<QWidget *>(name);
        if (!w)
            continue;
        const QFont f = w->font();
        text += QStringLiteral("[%1]\r\n").arg(name);
        text += QStringLiteral("caption=%1\r\n").arg(captionOf(w));
        text += QStringLiteral("Top=%1\r\nLeft=%2\r\n").arg(w->y()).arg(w->x());
        text += QStringLiteral("FontName=%1\r\nFontSize=%2\r\n").arg(f.family()).arg(f.pointSize());
        text += QStringLiteral("FontStyles=%1\r\n").arg(stylesText(f));
        text += QStringLiteral("FontColor=%1\r\n").arg(colorText(w->palette().color(QPalette::WindowText)));
        text += QStringLiteral("Color=%1\r\n").arg(colorText(w->palette().color(QPalette::Window)));
        text += QStringLiteral("Transparent=%1\r\n").arg(boolText(!w->autoFillBackground()));
        // isHidden is used rather than isVisible so that a control counts as visible even while
        // the form itself is not shown.
        text += QStringLiteral("Visible=%1\r\n\r\n").arg(boolText(!w->isHidden()));
    }
    return writeFileAtomically(path, text.toUtf8());
}

} // namespace usws::LogoLayout

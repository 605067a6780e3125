/*
 * Converts editor font and colour settings between Qt types and stored text. Colours are stored as
 * fixed names or as a "$" hex or decimal number with red in the low byte. Font styles are stored
 * as a bracketed list of fs flags. Write functions take each font property from the selection or a
 * fallback, and save only when every write succeeded.
 */
#include "EditorSettings.h"

#include "core/ConfigStore.h"

#include <QHash>
#include <QStringList>
#include <QTextCharFormat>

namespace usws::EditorSettings {

namespace {

struct NamedColour
{
    const char *name;
    QRgb rgb;
};

// The fixed colours with names; system colour names are left to the palette.
const NamedColour namedColours[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},       {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA4A0A0},
};

Status writeText(ConfigStore &params, SettingRef key, const QString &text)
{
    return params.writeString(key.sectionName(), key.keyName(), text);
}

} // namespace

std::optional<QColor> parseColourText(const QString &text)
{
    const QString t = text.trimmed();
    // Names match case-insensitively after trimming, so " clred " gives red.
    for (const NamedColour &named : namedColours) {
        if (t.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(named.rgb);
    }
    bool ok = false;
    quint32 bgr = 0;
    if (t.startsWith(u'$')) {
        bgr = t.mid(1).toUInt(&ok, 16);
    } else {
        const qint64 value = t.toLongLong(&ok);
        // Decimal text must fit in 0..0xFFFFFFFF; negatives and larger numbers fail.
        ok = ok && value >= 0 && value <= 0xFFFFFFFF;
        bgr = quint32(value);
    }
    // The high byte selects system or palette colours; those follow our palette.
    if (!ok || (bgr >> 24) != 0)
        return std::nullopt;
    // The low byte is red: "$00563412" or 5649426 gives red 0x12, green 0x34, blue 0x56.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString colourText(const QColor &colour)
{
    const QRgb rgb = colour.rgb() & 0xFFFFFF;
    for (const NamedColour &named : namedColours) {
        if (named.rgb == rgb)
            return QString::fromLatin1(named.name);
    }
    // Unnamed colours become "$" plus eight upper-case hex digits, so red 0x12, green 0x34, blue
    // 0x56 is written "$00563412" and parses back to the same colour.
    const quint32 bgr = quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

QString styleText(bool bold, bool italic, bool underline, bool strikeOut)
{
    QStringList members;
    if (bold)
        members << QStringLiteral("fsBold");
    if (italic)
        members << QStringLiteral("fsItalic");
    if (underline)
        members << QStringLiteral("fsUnderline");
    if (strikeOut)
        members << QStringLiteral("fsStrikeOut");
    // For example, bold and underline give "[fsBold,fsUnderline]", and no flags give "[]".
    return u'[' + members.join(u',') + u']';
}

void applyStyleText(QFont &font, const QString &text)
{
    // Each flag is found by substring search, so order and separators don't matter and empty text
    // clears all four.
    font.setBold(text.contains(QLatin1String("fsBold")));
    font.setItalic(text.contains(QLatin1String("fsItalic")));
    font.setUnderline(text.contains(QLatin1String("fsUnderline")));
    font.setStrikeOut(text.contains(QLatin1String("fsStrikeOut")));
}

EditorFont readEditorFont(ConfigStore &params)
{
    EditorFont result;
    result.font.setFamilies({storedString(params, FontName)});
    const int size = storedInt(params, FontSize);
    // A missing or non-positive stored size falls back to 14 points.
    result.font.setPointSize(size > 0 ? size : 14);
    applyStyleText(result.font, storedString(params, FontStyle));
    // nullopt when the stored text is neither a listed name nor a plain colour number, such as the
    // clWindowText written below.
    result.colour = parseColourText(storedString(params, FontColour));
    return result;
}

Status writeEditorFont(ConfigStore &params, const QTextCharFormat &selection, const QFont &fallback,
                       const QColor &paletteText)
{
    // Each property comes from the selection when it sets one, and from the fallback font
    // otherwise; bold means a weight of at least DemiBold.
    const QStringList families = selection.property(QTextFormat::FontFamilies).toStringList();
    const QString family = families.isEmpty() ? fallback.family() : families.first();
    const qreal points = selection.fontPointSize() > 0 ? selection.fontPointSize() : fallback.pointSizeF();
    const bool bold =
        selection.hasProperty(QTextFormat::FontWeight) ? selection.fontWeight() >= QFont::DemiBold : fallback.bold();
    const bool italic = selection.hasProperty(QTextFormat::FontItalic) ? selection.fontItalic() : fallback.italic();
    const bool underline =
        selection.hasProperty(QTextFormat::FontUnderline) || selection.hasProperty(QTextFormat::TextUnderlineStyle)
            ? selection.fontUnderline()
            : fallback.underline();
    const bool strike =
        selection.hasProperty(QTextFormat::FontStrikeOut) ? selection.fontStrikeOut() : fallback.strikeOut();
    const QColor colour =
        selection.hasProperty(QTextFormat::ForegroundBrush) ? selection.foreground().color() : paletteText;
    Status status = writeText(params, FontName, family);
    if (status)
        status = writeText(params, FontStyle, styleText(bold, italic, underline, strike));
    if (status)
        status = writeText(params, FontColour,
                           colour.rgb() == paletteText.rgb() ? QStringLiteral("clWindowText") : colourText(colour));
    if (status)
        status =
            params.writeInteger(FontSize.sectionName(), FontSize.keyName(), qMax(1, qRound(points > 0 ? points : 14)));
    // Writes stop at the first failure, and its status is returned without saving; save runs only
    // after all four writes succeed.
    if (!status)
        return status;
    return params.save();
}

EditorColours readEditorColours(ConfigStore &params)
{
    EditorColours result;
    result.findings = parseColourText(storedString(params, FindingsColour));
    result.conclusion = parseColourText(storedString(params, ConclusionColour));
    return result;
}

Status writeEditorColours(ConfigStore &params, const QColor &findings, const QColor &conclusion,
                          const QColor &paletteBase)
{
    auto text = [&](const QColor &c) {
        // A colour equal to the palette base is stored as clWindow, which reads back as no colour.
        return c.rgb() == paletteBase.rgb() ? QStringLiteral("clWindow") : colourText(c);
    };
    Status status = writeText(params, FindingsColour, text(findings));
    if (status)
        status = writeText(params, ConclusionColour, text(conclusion));
    if (!status)
        return status;
    return params.save();
}

} // namespace usws::EditorSettings

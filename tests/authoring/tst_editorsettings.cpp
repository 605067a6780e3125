/*
 * Checks the EditorSettings helpers that turn colour and font-style text from config.xml into
 * QColor and QFont values and back, and the rule that centres the report editor inside its panel.
 * Each config case writes a throwaway config.xml through writeConfig and loads it into a
 * ConfigStore. It then reads or writes the Font or Richedit element through EditorSettings. After
 * a write, the file is loaded again into a fresh ConfigStore, so the check sees what reached the
 * disk. The colour and style tables check that parsing and writing back agree, and that a colour
 * with a name is written as that name.
 */
#include "authoring/EditorSettings.h"
#include "authoring/ReportEditorLayout.h"

#include "core/ConfigStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>

using namespace usws;

namespace {

// Wraps body in an XML declaration and a config root, saves it as config.xml in dir and returns
// the path. An empty body gives a config with no settings, which the default-reading cases rely
// on. If the file cannot be opened, qFatal aborts the whole run instead of failing one case.
QString writeConfig(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write config");
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>" + body + "</config>\n");
    return path;
}

} // namespace

class tst_EditorSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourText_data();
    void colourText();
    void styleText_data();
    void styleText();
    void readFontDefaults();
    void readStoredFont();
    void writeFontFromSelection();
    void editorColours();
    void editorGeometry_data();
    void editorGeometry();
};

// Each row gives the config text, whether it parses, the colour it should give as #rrggbb, and the
// text colourText writes back. Hex and decimal values are in blue-green-red order: $00B0D0FF has
// blue B0, green D0 and red FF, hence #ffd0b0, and decimal 255 is red only. A colour with a name
// is written back as that name, so $000000FF and 255 both come back as clRed.
void tst_EditorSettings::colourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasColour");
    QTest::addColumn<QString>("rgb");
    QTest::addColumn<QString>("writtenBack");

    QTest::newRow("named") << "clGreen" << true << "#008000"
                           << "clGreen";
    QTest::newRow("hex BGR") << "$00B0D0FF" << true << "#ffd0b0"
                             << "$00B0D0FF";
    QTest::newRow("hex that has a name") << "$000000FF" << true << "#ff0000"
                                         << "clRed";
    QTest::newRow("decimal BGR") << "255" << true << "#ff0000"
                                 << "clRed";
    // System colour names and numbers, like free text, parse to an empty optional.
    QTest::newRow("system text colour") << "clWindowText" << false << ""
                                        << "";
    QTest::newRow("system colour number") << "$FF000005" << false << ""
                                          << "";
    QTest::newRow("nonsense") << "blue-ish" << false << ""
                              << "";
}

void tst_EditorSettings::colourText()
{
    QFETCH(QString, text);
    QFETCH(bool, hasColour);
    QFETCH(QString, rgb);
    QFETCH(QString, writtenBack);
    const std::optional<QColor> colour = EditorSettings::parseColourText(text);
    QCOMPARE(colour.has_value(), hasColour);
    // Only parsed colours are written back, so the empty rgb and writtenBack columns of the
    // failing rows are never compared.
    if (hasColour) {
        QCOMPARE(colour->name(), rgb);
        QCOMPARE(EditorSettings::colourText(*colour), writtenBack);
    }
}

// Style text is a bracketed, comma-separated list of fsBold, fsItalic, fsUnderline and fsStrikeOut
// flags. Parsing accepts any order and a space after a comma. styleText writes the flags in a
// fixed order with no spaces, so [fsStrikeOut, fsBold] comes back as [fsBold,fsStrikeOut].
void tst_EditorSettings::styleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("regular") << "[]" << false << false << false << false << "[]";
    QTest::newRow("italic and underline")
        << "[fsItalic,fsUnderline]" << false << true << true << false << "[fsItalic,fsUnderline]";
    QTest::newRow("any order, written in order")
        << "[fsStrikeOut, fsBold]" << true << false << false << true << "[fsBold,fsStrikeOut]";
}

void tst_EditorSettings::styleText()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strike);
    QFETCH(QString, canonical);
    // A default QFont has every flag off, so each flag seen below was set by applyStyleText alone.
    QFont font;
    EditorSettings::applyStyleText(font, text);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.strikeOut(), strike);
    // styleText takes the four flags rather than the font, so the canonical text is built from the
    // expected columns.
    QCOMPARE(EditorSettings::styleText(bold, italic, underline, strike), canonical);
}

// With no Font element, readEditorFont falls back to 宋体 at 14 points and regular weight, and
// leaves colour empty rather than choosing one.
void tst_EditorSettings::readFontDefaults()
{
    QTemporaryDir dir;
    ConfigStore params;
    QVERIFY(params.loadFromFile(writeConfig(dir, "")).ok());
    const EditorSettings::EditorFont font = EditorSettings::readEditorFont(params);
    QCOMPARE(font.font.families().value(0), QStringLiteral("宋体"));
    QCOMPARE(font.font.pointSize(), 14);
    QVERIFY(!font.font.bold());
    QVERIFY(!font.colour.has_value());
}

// Reads each Font attribute: the name, the style list, the colour in blue-green-red hex and the
// point size. The Size attribute is capitalised while the others are not. $000000FF has only the
// red byte set, so the colour is pure red.
void tst_EditorSettings::readStoredFont()
{
    QTemporaryDir dir;
    ConfigStore params;
    QVERIFY(params
                .loadFromFile(writeConfig(dir, "<Font name=\"黑体\" style=\"[fsItalic,fsUnderline]\" "
                                               "color=\"$000000FF\" Size=\"18\"/>"))
                .ok());
    const EditorSettings::EditorFont font = EditorSettings::readEditorFont(params);
    QCOMPARE(font.font.families().value(0), QStringLiteral("黑体"));
    QCOMPARE(font.font.pointSize(), 18);
    QVERIFY(font.font.italic());
    QVERIFY(font.font.underline());
    QVERIFY(!font.font.bold());
    QCOMPARE(font.colour.value(), QColor(255, 0, 0));
}

// The character format sets family, weight, strike-out and foreground but no size, and the stored
// size is 12, the fallback font's size. The first store lives only in the inner block, and the
// values are then read from a fresh store on the same path. Green 0,128,0 has a name and is stored
// as clGreen.
void tst_EditorSettings::writeFontFromSelection()
{
    QTemporaryDir dir;
    const QString path = writeConfig(dir, "");
    {
        ConfigStore params;
        QVERIFY(params.loadFromFile(path).ok());
        QTextCharFormat selection;
        selection.setFontFamilies({QStringLiteral("楷体")});
        selection.setFontWeight(QFont::Bold);
        selection.setFontStrikeOut(true);
        selection.setForeground(QColor(0, 128, 0));
        const QFont fallback(QStringLiteral("宋体"), 12);
        QVERIFY(EditorSettings::writeEditorFont(params, selection, fallback, Qt::black).ok());
    }
    ConfigStore reread;
    QVERIFY(reread.loadFromFile(path).ok());
    const QString s = QStringLiteral("/config/Font");
    QCOMPARE(reread.readString(s, QStringLiteral("name"), {}), QStringLiteral("楷体"));
    QCOMPARE(reread.readString(s, QStringLiteral("style"), {}), QStringLiteral("[fsBold,fsStrikeOut]"));
    QCOMPARE(reread.readString(s, QStringLiteral("color"), {}), QStringLiteral("clGreen"));
    QCOMPARE(reread.readString(s, QStringLiteral("Size"), {}), QStringLiteral("12"));

    // The palette's own text colour is stored as the system colour.
    ConfigStore params;
    QVERIFY(params.loadFromFile(path).ok());
    // The empty format sets no foreground and the palette colour passed is black, so the name
    // clWindowText is stored in place of a hex value. This time it is read back from the same
    // store without reloading.
    QVERIFY(
        EditorSettings::writeEditorFont(params, QTextCharFormat(), QFont(QStringLiteral("宋体"), 14), Qt::black).ok());
    QCOMPARE(params.readString(s, QStringLiteral("color"), {}), QStringLiteral("clWindowText"));
}

// An empty Richedit section reads as no colour for either editor. sj_color holds the findings
// colour and ts_color the conclusion colour. Cream 255,251,240 is stored by its name clCream. The
// conclusion colour equals the last argument and is stored as clWindow, which readEditorColours
// turns back into no colour.
void tst_EditorSettings::editorColours()
{
    QTemporaryDir dir;
    const QString path = writeConfig(dir, "");
    ConfigStore params;
    QVERIFY(params.loadFromFile(path).ok());
    EditorSettings::EditorColours colours = EditorSettings::readEditorColours(params);
    QVERIFY(!colours.findings && !colours.conclusion);
    QVERIFY(EditorSettings::writeEditorColours(params, QColor(255, 251, 240), Qt::white, Qt::white).ok());
    ConfigStore reread;
    QVERIFY(reread.loadFromFile(path).ok());
    const QString s = QStringLiteral("/config/Richedit");
    QCOMPARE(reread.readString(s, QStringLiteral("sj_color"), {}), QStringLiteral("clCream"));
    QCOMPARE(reread.readString(s, QStringLiteral("ts_color"), {}), QStringLiteral("clWindow"));
    colours = EditorSettings::readEditorColours(reread);
    QCOMPARE(colours.findings.value(), QColor(255, 251, 240));
    QVERIFY(!colours.conclusion);
}

// The expected rectangle has left (panel width - richWidth) / 2, top 2 and height panel height -
// 4. 801 - 620 = 181 halves to 90. 601 - 620 = -19 halves to -9, because integer division
// truncates toward zero, so the editor hangs over both sides of a narrow panel.
void tst_EditorSettings::editorGeometry_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("richWidth");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("centred") << QSize(800, 500) << 620 << QRect(90, 2, 620, 496);
    QTest::newRow("odd difference rounds down") << QSize(801, 500) << 620 << QRect(90, 2, 620, 496);
    QTest::newRow("narrow panel rounds toward zero") << QSize(601, 300) << 620 << QRect(-9, 2, 620, 296);
}

void tst_EditorSettings::editorGeometry()
{
    QFETCH(QSize, panel);
    QFETCH(int, richWidth);
    QFETCH(QRect, expected);
    QCOMPARE(reportEditorGeometry(panel, richWidth), expected);
}

// QTEST_MAIN supplies main(). The moc include below compiles the meta-object code for the Q_OBJECT
// class declared in this .cpp; the private slots are run as tests through that code.
QTEST_MAIN(tst_EditorSettings)
#include "tst_editorsettings.moc"

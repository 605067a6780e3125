// usws-templatetool: prepares a station's template database ("model.udl").
//
//   usws-templatetool init --station DIR [--seed FILE]
//       opens the database named by the station's "model.udl", creates or
//       upgrades the schema and, with --seed, adds the demonstration templates.

#include "authoring/templates/TemplateSeed.h"
#include "cases/StationTool.h"

#include <QGuiApplication>

using namespace usws;

int main(int argc, char *argv[])
{
    // The RTF writer measures fonts, which needs a GUI application (the
    // offscreen platform is enough).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    StationTool tool(QStringLiteral("usws-templatetool"), app.arguments());
    if (tool.args().size() < 2 || tool.args().at(1) != QLatin1String("init"))
        return tool.fail(QStringLiteral("usage: usws-templatetool init --station DIR [--seed FILE]"));
    if (const Status st = tool.useStation(); !st)
        return tool.fail(st.error());
    const Result<Database *> db = tool.openLinkedDatabase(QStringLiteral("model.udl"), QStringLiteral("templatetool"));
    if (!db)
        return tool.fail(db.error());
    const QString seed = tool.option(QStringLiteral("--seed"));
    if (!seed.isEmpty()) {
        const Status seeded = TemplateSeed::applyFile(*db.value(), seed);
        if (!seeded)
            return tool.fail(seeded.error());
    }
    return 0;
}

// The print boxes and the print commands in a small fake shell on a real
// SQLite station: the strip's "send to print box", moves between boxes, the
// relayout onto the report page, the preview and a print into a PDF file.

#include "support/CaseStation.h"

#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StillCaptureModule.h"
#include "capture/still/ui/StripThumbnail.h"
#include "cases/CaseSession.h"
#include "cases/ui/CasePrompts.h"
#include "cases/ui/CasesModule.h"
#include "output/ListReport.h"
#include "output/PrintRecord.h"
#include "output/ReportFormatStore.h"
#include "output/ReportPainter.h"
#include "output/designer/ui/ReportDesignerWindow.h"
#include "output/designer/ui/TemplatePropertyPanel.h"
#include "output/ui/ListReportWindow.h"
#include "output/ui/PreviewPageView.h"
#include "output/ui/PrintBoxWidget.h"
#include "output/ui/PrintBoxesModule.h"
#include "output/ui/ReportFormatWindow.h"
#include "output/ui/ReportPreviewWindow.h"
#include "output/ui/ReportPrintModule.h"
#include "shell/NewPatientPage.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace usws;
using namespace usws::test;
using namespace usws::testing;

namespace {

// Writes each print into one PDF path; a failed write is passed back through the error pointer as
// Failed.
class PdfPrinter final : public ReportPrinter
{
public:
    explicit PdfPrinter(QString path)
        : m_path(std::move(path))
    {}
    Outcome print(const RenderedReport &report, QString *error) override
    {
        const Status s = ReportPainter::writePdf(report, m_path);
        if (!s)
            *error = s.error();
        return s ? Outcome::Printed : Outcome::Failed;
    }

private:
    QString m_path;
};

// A uniform colour image, large enough to be scaled down for the strip thumbnail.
QImage flat(QColor colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Save prompts are answered No. The extra config sets CreateNewPatientArterPrinted to False and
// provides a hospital name for the report pages.
CaseStation::Options outputOptions()
{
    CaseStation::Options o;
    o.stateBitmaps = true;
    o.saveAnswer = CasePrompts::SaveAnswer::No;
    o.extraConfig =
        QStringLiteral("<patient CreateNewPatientArterPrinted=\"False\"/><医院 医院名称=\"测试人民医院\"/>");
    return o;
}

// The fake shell with the still strip, the print boxes and the print module.
struct Station : CaseStation
{
    Station()
        : CaseStation(outputOptions())
    {
        // The shipped report formats are restored into this station's reportformat folder before
        // any module needs a template.
        ReportFormatStore(path(QStringLiteral("reportformat"))).restoreShipped();
        // The capture factory returns null, so the still module runs without a live source.
        auto s = std::make_unique<StillCaptureModule>([] { return nullptr; }, *cases);
        still = s.get();
        addModule(std::move(s));
        // The lambda reads still when it is called; still was set two lines above, before the
        // module is added.
        auto b = std::make_unique<PrintBoxesModule>(*cases, [this] { return still->strip(); });
        boxes = b.get();
        addModule(std::move(b));
        auto p = std::make_unique<ReportPrintModule>(*dm, *cases, user);
        printing = p.get();
        // Every print, whatever the flag, goes into paper.pdf in the scratch folder.
        printing->setPrinterFactory(
            [this](bool) { return std::make_unique<PdfPrinter>(dir.filePath(QStringLiteral("paper.pdf"))); });
        addModule(std::move(p));
    }

    // Writes one column of the current case through the main connection; the result is not
    // checked.
    void setColumn(const QString &name, const QVariant &value)
    {
        // `name` is one of this test's fixed column names.
        dm->mainconnect()->execAffected(QStringLiteral("UPDATE patient SET %1 = ? WHERE id = ?").arg(name),
                                        {value, caseId()});
    }

    // The station owns the modules after addModule; these pointers stay valid as long as the
    // station exists.
    StillCaptureModule *still = nullptr;
    PrintBoxesModule *boxes = nullptr;
    ReportPrintModule *printing = nullptr;
};

// Walks up the parent chain, so a widget also counts as inside itself.
bool isInside(QWidget *w, QWidget *ancestor)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

class TestOutputUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "发送到打印图片盒" of the strip fills the box; a box dropped on another moves.
    void stripSendsToBoxesAndBoxesMove()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        // The still is saved in the case folder as a real file for the strip to reference.
        const QString still = QDir(s.caseFolder()).filePath(QStringLiteral("c120000123.jpg"));
        QVERIFY(flat(Qt::red).save(still, "JPG"));
        QVERIFY(s.still->strip()->addStill(still, flat(Qt::red).scaled(120, 90)));
        // Marks the case saved, so the test can see that sending to a box clears that flag.
        s.shell->setCaseSaved(true);
        // Sends thumbnail 0 to box 2; the thumbnail's caption then names the box as "打印[2]".
        QVERIFY(s.still->strip()->sendToPrintBox(0, 2));
        QVERIFY(!s.boxes->boxes().isEmpty(2));
        QCOMPARE(s.still->strip()->thumbnail(0)->PrintCaption(), QStringLiteral("打印[2]"));
        QVERIFY(!s.shell->caseSaved());
        // A red pixel near the corner shows that the box widget displays the picture it was given.
        QVERIFY(s.boxes->boxWidget(2)->pixmap().toImage().pixelColor(5, 5).red() > 200);

        // Emitted from box 5's widget the same way a drop of box 2 would be; the picture moves and
        // the list becomes rpt5.jpg.
        Q_EMIT s.boxes->boxWidget(5)->boxDropped(2, 5);
        QVERIFY(s.boxes->boxes().isEmpty(2));
        QVERIFY(!s.boxes->boxes().isEmpty(5));
        QCOMPARE(s.boxes->boxes().reportPictureList(), QStringLiteral("rpt5.jpg"));
        QCOMPARE(s.boxes->boxWidget(1)->toolTip(), QStringLiteral("  请拖放图片到图片盒内，图片1-6将被打印到报告中！"));
    }

    // The boxes move onto the report page and back with the page switch.
    void boxesFollowThePageSwitch()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        NewPatientPage *page = s.shell->newPatientPage();
        // Boxes are numbered 1 to 6 while the page's holders are indexed from 0, hence b - 1.
        for (int b = 1; b <= 6; ++b)
            QVERIFY(isInside(s.boxes->boxWidget(b), page->printBox(b - 1)));
        // Switching to the report page reparents all six boxes; switching back returns each one to
        // its own holder.
        Q_EMIT s.shell->events().reportPageToggled(true);
        for (int b = 1; b <= 6; ++b)
            QVERIFY(isInside(s.boxes->boxWidget(b), s.shell->reportPage()));
        // The holder on the report page is titled with the box number, here 3.
        QCOMPARE(s.boxes->boxWidget(3)->parentWidget()->property("title").toString(), QStringLiteral("图片[ 3 ]"));
        Q_EMIT s.shell->events().reportPageToggled(false);
        for (int b = 1; b <= 6; ++b)
            QVERIFY(isInside(s.boxes->boxWidget(b), page->printBox(b - 1)));
    }

    // Selection, "删除图片", "导出图片" (".jpg" added once), "导入图片".
    void reportPageButtons()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        s.boxes->boxes().setPicture(3, flat(Qt::blue));
        // A click selects box 3 only; the other boxes are deselected.
        QTest::mouseClick(s.boxes->boxWidget(3), Qt::LeftButton);
        QCOMPARE(s.boxes->selectedBox(), 3);
        QVERIFY(s.boxes->boxWidget(3)->isSelected());
        QVERIFY(!s.boxes->boxWidget(1)->isSelected());
        QVERIFY(s.boxes->exportSelected(s.dir.filePath(QStringLiteral("out.jpg"))));
        QVERIFY(QFileInfo::exists(s.dir.filePath(QStringLiteral("out.jpg"))));
        // A name without an extension gets ".jpg" added: "plain" becomes "plain.jpg", while
        // "out.jpg" was kept as is.
        QVERIFY(s.boxes->exportSelected(s.dir.filePath(QStringLiteral("plain"))));
        QVERIFY(QFileInfo::exists(s.dir.filePath(QStringLiteral("plain.jpg"))));
        s.boxes->deleteSelected();
        QVERIFY(s.boxes->boxes().isEmpty(3));
        // Importing the exported file fills the emptied box again.
        QVERIFY(s.boxes->importIntoSelected(s.dir.filePath(QStringLiteral("out.jpg"))));
        QVERIFY(!s.boxes->boxes().isEmpty(3));
    }

    // The whole path: boxes saved with the case, the preview of the saved
    // row, "打印" into a PDF, the page picture and the print record.
    void previewAndPrint()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        s.setColumn(QStringLiteral("name"), QStringLiteral("张三"));
        s.setColumn(QStringLiteral("jinchasuojian"), QStringLiteral("肝脏大小形态正常。"));
        s.boxes->boxes().setPicture(1, flat(Qt::red));
        s.boxes->boxes().setPicture(2, flat(Qt::green));
        const QString folder = s.caseFolder();
        // Saving the boxes into the case folder runs before the preview is built, so rpt2.jpg
        // exists and the report counts 2 pictures.
        s.printing->setSaveBeforePrint([&] { return s.boxes->boxes().save(folder, false); });
        int afterCalls = 0;
        // Called once after a successful print, with a receipt whose page picture is already on
        // disk.
        s.printing->setAfterPrint([&](const PrintRequest &r, const PrintReceipt &receipt) {
            ++afterCalls;
            QCOMPARE(r.caseId, s.caseId());
            QVERIFY(QFileInfo(receipt.pagePicture).size() > 0);
        });

        s.shell->command(QStringLiteral("打印预览"))->trigger();
        ReportPreviewWindow *preview = s.printing->preview();
        // On failure, the texts of the prompts are shown.
        QVERIFY2(preview, qPrintable(s.prompt.texts(RecordingPrompt::Told).join(QLatin1Char('\n'))));
        QCOMPARE(preview->windowTitle(), QStringLiteral("报告预览"));
        QCOMPARE(preview->report().contract.pictureCount, 2);
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("rpt2.jpg"))));

        const double zoom = preview->pages()->zoom();
        preview->action(QStringLiteral("放大"))->trigger();
        // Zooming in adds 0.1 to the current zoom; "100%" sets it back to 1.0.
        QCOMPARE(preview->pages()->zoom(), zoom + 0.1);
        preview->action(QStringLiteral("100%"))->trigger();
        QCOMPARE(preview->pages()->zoom(), 1.0);

        // The QPointer becomes null once the preview is deleted, which happens after the print.
        QPointer<ReportPreviewWindow> guard(preview);
        preview->action(QStringLiteral("打印"))->trigger();
        QVERIFY2(s.prompt.texts(RecordingPrompt::Told).isEmpty(),
                 qPrintable(s.prompt.texts(RecordingPrompt::Told).join(QLatin1Char('\n'))));
        QCOMPARE(afterCalls, 1);
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), 1);
        QCOMPARE(s.column(QStringLiteral("ReportState")).toInt(), 1);
        QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("PrtFmt.jpg"))).size() > 0);
        QVERIFY(s.shell->caseSaved());
        // Deletion is deferred, so the check retries while the event loop runs.
        QTRY_VERIFY(!guard);

        // The PDF is rasterised only when pdftoppm is on the PATH; otherwise the test ends here.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            return;
        QProcess p;
        p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                           s.dir.filePath(QStringLiteral("paper.pdf")), s.dir.filePath(QStringLiteral("paper"))});
        QVERIFY(p.waitForFinished(60000));
        // pdftoppm names page 1 of the output prefix "paper" as paper-1.png.
        QVERIFY(!QImage(s.dir.filePath(QStringLiteral("paper-1.png"))).isNull());
    }

    // Refusals: no right to print, a format that does not exist, an unnamed patient.
    void refusals()
    {
        // Each refusal adds one told text, checked by index 0 to 3 in the order below.
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        s.setColumn(QStringLiteral("name"), QStringLiteral("张三"));

        // A format file that does not exist stops the preview.
        s.setColumn(QStringLiteral("rep_format"), QStringLiteral("b5.fr3"));
        QVERIFY(!s.printing->openPreview());
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(0),
                 QStringLiteral("报告格式文件不存在,请确保报告格式正确!"));
        s.setColumn(QStringLiteral("rep_format"), QStringLiteral("a4.fr3"));

        // Without EnablePrintNoName, a case named "未命名" is refused.
        s.user.set(Right::EnablePrintNoName, false);
        s.setColumn(QStringLiteral("name"), QStringLiteral("未命名"));
        QVERIFY(!s.printing->openPreview());
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(1),
                 QStringLiteral("请输入正确的病人姓名！\"未命名\"的病人，系统自动放弃打印!"));
        s.setColumn(QStringLiteral("name"), QStringLiteral("张三"));

        // A report date 8 days back is refused when CanPrintAfter7Day is off.
        s.setColumn(QStringLiteral("baogaoriqi"), QDateTime::currentDateTime().addDays(-8));
        s.user.set(Right::CanPrintAfter7Day, false);
        QVERIFY(!s.printing->openPreview());
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(2),
                 QStringLiteral("打印时间,距检查时已超过七天,禁止打印"));
        s.user.set(Right::CanPrintAfter7Day, true);

        // Without PrinttoPaper the preview still opens, but printing from it is refused and the
        // counter stays 0.
        s.user.set(Right::PrinttoPaper, false);
        QVERIFY(s.printing->openPreview());
        s.printing->printFromPreview();
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(3), QStringLiteral("    您没有权限来执行此操作！"));
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), 0);
    }

    // "直接打印" prints without leaving a preview; closing a preview without
    // printing records nothing; a holder of B_EnablePrintNoName may print an
    // unnamed case after the warning.
    void directPrintAndUnnamed()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        // With the station's default rights, an unnamed case opens a preview after a single
        // warning.
        s.setColumn(QStringLiteral("name"), QStringLiteral("未命名"));
        ReportPreviewWindow *preview = s.printing->openPreview();
        QVERIFY(preview);
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told), QStringList{QStringLiteral("姓名可能为\"未命名\"!")});
        QPointer<ReportPreviewWindow> closing(preview);
        // Closing deletes the preview later, and nothing is recorded.
        preview->action(QStringLiteral("关闭"))->trigger();
        QTRY_VERIFY(!closing);
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), 0);

        s.setColumn(QStringLiteral("name"), QStringLiteral("张三"));
        // The direct command prints in one step; the counter goes to 1 and no preview is left.
        s.shell->command(QStringLiteral("直接打印"))->trigger();
        QCOMPARE(s.column(QStringLiteral("PrintedCount")).toInt(), 1);
        QTRY_VERIFY(!s.printing->preview());
        QVERIFY(QFileInfo(s.dir.filePath(QStringLiteral("paper.pdf"))).size() > 0);
    }

    // The page editor: a double-clicked text is edited for this print only,
    // with the right B_EditReportOnPrintView.
    void pageEditor()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        s.setColumn(QStringLiteral("name"), QStringLiteral("张三"));
        s.setColumn(QStringLiteral("jinchasuojian"), QStringLiteral("肝脏大小形态正常。"));
        // The asker appends a fixed suffix to the current text, so the edited result is known in
        // advance.
        s.printing->setTextAsker(
            [](const QString &current) { return std::optional<QString>(current + QStringLiteral("[注]补充")); });
        ReportPreviewWindow *preview = s.printing->openPreview();
        QVERIFY(preview);
        QPointF at;
        // Finds the centre of a text line of dbjinchasuojian on page 0, which objectAt must map
        // back to that object.
        for (const PageItem &item : preview->report().pages.pages[0].items)
            if (item.object == QLatin1String("dbjinchasuojian") && item.kind == PageItem::Kind::TextLine)
                at = item.rect.center();
        QCOMPARE(preview->objectAt(0, at), QStringLiteral("dbjinchasuojian"));
        // The top-left corner holds no object.
        QCOMPARE(preview->objectAt(0, QPointF(1, 1)), QString());

        // Without EditReportOnPrintView, editing is refused and the text is unchanged.
        s.user.set(Right::EditReportOnPrintView, false);
        s.printing->editObject(QStringLiteral("dbjinchasuojian"));
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(0),
                 QStringLiteral("非管理员用户，没有权限打印前编辑报告!"));
        QCOMPARE(preview->objectText(QStringLiteral("dbjinchasuojian")), QStringLiteral("肝脏大小形态正常。"));

        s.user.set(Right::EditReportOnPrintView, true);
        s.printing->editObject(QStringLiteral("dbjinchasuojian"));
        QCOMPARE(preview->objectText(QStringLiteral("dbjinchasuojian")), QStringLiteral("肝脏大小形态正常。[注]补充"));
        // Joins the text runs of the object's page items, to show that the relaid page carries the
        // edited text.
        QString printed;
        for (const PageItem &item : preview->report().pages.pages[0].items)
            if (item.object == QLatin1String("dbjinchasuojian"))
                for (const TextRun &run : item.runs)
                    printed += run.text;
        QCOMPARE(printed, QStringLiteral("肝脏大小形态正常。[注]补充"));
        preview->close();
    }

    // "修改报告单格式": the default format, the shipped templates restored,
    // the switches stored at once; the next preview uses the new default.
    void formatWindow()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        // An empty rep_format makes the case use the default format, which this test then changes.
        s.setColumn(QStringLiteral("rep_format"), QString());
        s.user.set(Right::SysSetup, false);
        QVERIFY(!s.printing->openFormatWindow());
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(0), QStringLiteral("    您没有权限来执行此操作！"));
        s.prompt.clear();
        s.user.set(Right::SysSetup, true);

        ReportFormatWindow *w = s.printing->openFormatWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("修改报告单格式"));
        // Three formats are shipped; row 1 is a5-landscape.rptml.
        QCOMPARE(w->formatList()->count(), 3);
        QCOMPARE(w->defaultLabel()->text(), QStringLiteral("默认的报告格式:a4.rptml"));
        QVERIFY(w->button(QStringLiteral("修改报告单"))->isEnabled());
        w->formatList()->setCurrentRow(1);
        w->button(QStringLiteral("设为默认的报告格式"))->click();
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(0),
                 QStringLiteral("设置:a5-landscape.rptml 为默认的报告格式成功!"));
        // Reading config.xml back from disk shows the default was written at once.
        ConfigStore reread;
        QVERIFY(reread.loadFromFile(s.dir.filePath(QStringLiteral("config.xml"))));
        QCOMPARE(reread.readString(QStringLiteral("/config/Print"), QStringLiteral("DefaultRptFmt"), QString()),
                 QStringLiteral("a5-landscape.rptml"));
        // Ticking the box writes the switch to config.xml immediately, without closing the window.
        w->tick(QStringLiteral("打印时显示打印对话框"))->setChecked(true);
        QVERIFY(reread.loadFromFile(s.dir.filePath(QStringLiteral("config.xml"))));
        QVERIFY(reread.readBool(QStringLiteral("/config/Print"), QStringLiteral("showprintdialog"), false));

        // a4.rptml is overwritten with junk; restoring the shipped formats must make it load
        // again.
        const QString a4 = s.dir.filePath(QStringLiteral("reportformat/a4.rptml"));
        QFile broken(a4);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("broken");
        broken.close();
        w->button(QStringLiteral("恢复默认的报告格式"))->click();
        QVERIFY(ReportTemplate::load(a4));
        w->close();

        // The case has no format of its own, so the preview follows the new default: A5 landscape.
        ReportPreviewWindow *preview = s.printing->openPreview();
        QVERIFY2(preview, qPrintable(s.prompt.texts(RecordingPrompt::Told).join(QLatin1Char('|'))));
        QVERIFY(preview->report().pages.landscape);
        QCOMPARE(preview->report().pages.paper, QStringLiteral("A5"));
        preview->close();

        // Without EditOtherReport the window opens, but setting the default and editing are
        // disabled, and restoring is hidden.
        s.user.set(Right::EditOtherReport, false);
        ReportFormatWindow *limited = s.printing->openFormatWindow();
        QVERIFY(limited);
        QVERIFY(!limited->button(QStringLiteral("设为默认的报告格式"))->isEnabled());
        QVERIFY(!limited->button(QStringLiteral("修改报告单"))->isEnabled());
        QVERIFY(limited->button(QStringLiteral("恢复默认的报告格式"))->isHidden());
    }

    // "修改报告单" on a4.rptml: the hospital name moved 5 mm down in the
    // designer and saved prints 5 mm lower on the case's next preview; the
    // designer's own preview of the case agrees with the printed page.
    void designerMovesTheHospitalNameOnThePrintedPage()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        s.setColumn(QStringLiteral("rep_format"), QStringLiteral("a4.rptml"));
        s.setColumn(QStringLiteral("name"), QStringLiteral("王五"));
        // Returns the rectangle of the first hostname item on page 0, or an empty rectangle when
        // there is none.
        auto hostnameBox = [](const RenderedReport &pages) {
            for (const PageItem &item : pages.pages.value(0).items)
                if (item.object == QLatin1String("hostname"))
                    return item.rect;
            return QRectF();
        };
        // Held as a QPointer so the deferred deletion after close can be awaited.
        QPointer<ReportPreviewWindow> preview = s.printing->openPreview();
        QVERIFY2(preview, qPrintable(s.prompt.texts(RecordingPrompt::Told).join(QLatin1Char('|'))));
        const RenderedReport before = preview->report().pages;
        preview->close();
        QTRY_VERIFY(preview.isNull());

        ReportFormatWindow *w = s.printing->openFormatWindow();
        QVERIFY(w);
        w->formatList()->setCurrentItem(
            w->formatList()->findItems(QStringLiteral("a4.rptml"), Qt::MatchExactly).value(0));
        w->button(QStringLiteral("修改报告单"))->click();
        ReportDesignerWindow *designer = w->findChild<ReportDesignerWindow *>();
        QVERIFY(designer);
        QVERIFY(designer->isVisible());
        QCOMPARE(designer->windowTitle(), QStringLiteral("报告单设计 - a4.rptml"));
        const QList<QTreeWidgetItem *> found =
            designer->tree()->findItems(QStringLiteral("hostname (文本)"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        designer->tree()->setCurrentItem(found.first());
        auto *top = qobject_cast<QDoubleSpinBox *>(designer->form()->field(QStringLiteral("上(mm)")));
        QVERIFY(top);
        QCOMPARE(top->value(), 0.0);
        // Changing the top from 0 to 5 mm adds " *" to the title; saving removes it and leaves a
        // .bak copy of the file.
        top->setValue(5.0);
        QCOMPARE(designer->windowTitle(), QStringLiteral("报告单设计 - a4.rptml *"));
        designer->action(QStringLiteral("保存"))->trigger();
        QCOMPARE(designer->windowTitle(), QStringLiteral("报告单设计 - a4.rptml"));
        QVERIFY(QFileInfo::exists(s.dir.filePath(QStringLiteral("reportformat/a4.rptml.bak"))));

        // The designer previews the case itself, found by its number.
        const QString csid = s.column(QStringLiteral("csid")).toString();
        // The lower-cased number still finds the case; an unknown number is refused with the
        // not-found prompt.
        QVERIFY(designer->previewCase(csid.toLower()));
        QVERIFY(!designer->previewCase(QStringLiteral("no-such-case")));
        QCOMPARE(s.prompt.texts(RecordingPrompt::Told).value(0), QStringLiteral("病例不存在: no-such-case"));
        const QRectF designed = hostnameBox(designer->page());
        designer->close();
        w->close();

        preview = s.printing->openPreview();
        QVERIFY(preview);
        const RenderedReport after = preview->report().pages;
        const QRectF moved = hostnameBox(after);
        QCOMPARE(moved, designed);
        QCOMPARE(moved.left(), hostnameBox(before).left());
        // The top must move by 5 × ReportUnits::PerMm, within 0.01 units, while the left stays the
        // same.
        QVERIFY2(qAbs(moved.top() - hostnameBox(before).top() - 5 * ReportUnits::PerMm) < 0.01,
                 qPrintable(QString::number(moved.top() - hostnameBox(before).top())));
        // Everything else stays where it was.
        QCOMPARE(after.pages[0].items.size(), before.pages[0].items.size());
        // Items are compared by index, so this relies on the layout keeping the same item order;
        // only hostname may move.
        for (int i = 0; i < before.pages[0].items.size(); ++i)
            if (before.pages[0].items[i].object != QLatin1String("hostname"))
                QCOMPARE(after.pages[0].items[i].rect, before.pages[0].items[i].rect);
        preview->close();
    }

    // "报表预览" of the case search's list: a modal window over every page,
    // zoom and "多页显示", and "打印" handing all pages to the printer.
    void listReportWindow()
    {
        QList<QVariantMap> rows;
        // 70 rows are enough to fill at least two pages.
        for (int i = 1; i <= 70; ++i)
            rows << QVariantMap{{QStringLiteral("csid"), QStringLiteral("CS%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("病人%1").arg(i)}};
        // The list template is read from the source tree's station/reportformat folder.
        const Result<RenderedReport> list =
            ListReport::build(QStringLiteral(USWS_SOURCE_DIR "/station/reportformat/") + ListReport::templateName(),
                              rows, QStringLiteral("xx人民医院"), QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        QVERIFY(list);
        const int pages = int(list.value().pages.size());
        QVERIFY(pages >= 2);
        QTemporaryDir dir;
        ListReportWindow window(list.value());
        QCOMPARE(window.windowTitle(), QStringLiteral("报表预览"));
        QVERIFY(window.isModal());
        // "100%" first, so zooming in gives exactly 1.0 + 0.1 = 1.1.
        window.action(QStringLiteral("100%"))->trigger();
        window.action(QStringLiteral("放大"))->trigger();
        QCOMPARE(window.pages()->zoom(), 1.1);
        window.action(QStringLiteral("多页显示"))->trigger();
        // Multi-page display shows one column per page.
        QCOMPARE(window.pages()->columns(), pages);
        int printed = 0;
        // The factory is called once per print, and all pages go into one PDF larger than 1000
        // bytes.
        window.printerFactory = [&] {
            ++printed;
            return std::make_unique<PdfPrinter>(dir.filePath(QStringLiteral("list.pdf")));
        };
        window.action(QStringLiteral("打印"))->trigger();
        QCOMPARE(printed, 1);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("list.pdf"))).size() > 1000);
    }

    void safeExportNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("date and name") << "2026-12-14 10:30:00张三"
                                       << "2026-12-14 10_30_00张三";
        QTest::newRow("every forbidden character") << "a/b\\c:d*e?f\"g<h>i|j"
                                                   << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc") << "a_b_c";
    }
    void safeExportNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(ReportPreviewWindow::safeFileName(name), safe);
    }
};

QTEST_MAIN(TestOutputUi)
#include "tst_output_ui.moc"

// The case form, the print boxes and the print commands joined as the main
// window joins them, on a real SQLite station: what a save writes into the
// case folder, what reopening shows, and what printing saves, records and
// locks.

#include "support/CaseStation.h"

#include "capture/still/ui/CapturedStrip.h"
#include "capture/still/ui/StillCaptureModule.h"
#include "cases/CaseFormFields.h"
#include "cases/CaseSession.h"
#include "cases/ui/CaseFormModule.h"
#include "cases/ui/CaseFormPage.h"
#include "cases/ui/CasesModule.h"
#include "output/ReportFormatStore.h"
#include "output/ReportPainter.h"
#include "output/ui/PrintBoxWidget.h"
#include "output/ui/PrintBoxesModule.h"
#include "output/ui/ReportPreviewWindow.h"
#include "output/ui/ReportPrintModule.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace usws;
using namespace usws::test;
using namespace usws::testing;

namespace F = usws::CaseFormFields;

namespace {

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

QImage flat(QColor colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The colour in the middle of a JPEG file (JPEG keeps flat colours close).
QColor middleOf(const QString &path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

CaseStation::Options casePrintOptions(const QString &extraConfig)
{
    CaseStation::Options o;
    o.caseForm = true;
    o.extraConfig = QStringLiteral("<patient CreateNewPatientArterPrinted=\"False\"/>") + extraConfig;
    return o;
}

// The case form with the still strip, the print boxes and the print module,
// joined as the main window's composition joins them.
struct Station : CaseStation
{
    explicit Station(bool lockAfterPrint = true, const QString &extraConfig = {})
        : CaseStation(casePrintOptions(extraConfig))
    {
        ReportFormatStore(path(QStringLiteral("reportformat"))).restoreShipped();
        user.set(Right::DisablReportAfterPrint, lockAfterPrint);
        auto s = std::make_unique<StillCaptureModule>([] { return nullptr; }, *cases);
        still = s.get();
        addModule(std::move(s));
        auto b = std::make_unique<PrintBoxesModule>(*cases, [this] { return still->strip(); });
        boxes = b.get();
        form->setPrintPictures(boxes->picturePort());
        addModule(std::move(b));
        auto p = std::make_unique<ReportPrintModule>(*dm, *cases, user);
        printing = p.get();
        printing->setPrinterFactory(
            [this](bool) { return std::make_unique<PdfPrinter>(dir.filePath(QStringLiteral("paper.pdf"))); });
        printing->setSaveBeforePrint([this] { return form->saveForPrint(); });
        QObject::connect(printing, &ReportPrintModule::printed, form, [this] { form->applyPrintState(); });
        QObject::connect(printing, &ReportPrintModule::previewClosed, form, [this] { form->applyPrintState(); });
        printing->setPositiveMarkSink([this](const QString &mark) {
            qobject_cast<QComboBox *>(form->page()->field(F::PositiveMark))->setCurrentText(mark);
        });
        addModule(std::move(p));
    }

    QString caseFile(const QString &name) { return QDir(caseFolder()).filePath(name); }
    // A still of the strip, as the capture leaves it in the case folder.
    bool addStill(const QString &name, QColor colour)
    {
        const QString path = caseFile(name);
        return flat(colour).save(path, "JPG") && still->strip()->addStill(path, flat(colour).scaled(120, 90));
    }

    StillCaptureModule *still = nullptr;
    PrintBoxesModule *boxes = nullptr;
    ReportPrintModule *printing = nullptr;
};

} // namespace

class TestCasePrintUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two stills sent to the boxes are written as rpt1.jpg and rpt2.jpg by
    // the save, and come back into the same boxes when the case is reopened.
    void saveWritesTheBoxesAndReopeningRestoresThem()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 first = s.caseId();
        QVERIFY(s.addStill(QStringLiteral("c1.jpg"), Qt::red));
        QVERIFY(s.addStill(QStringLiteral("c2.jpg"), Qt::blue));
        QVERIFY(s.still->strip()->sendToPrintBox(0, 1));
        QVERIFY(s.still->strip()->sendToPrintBox(1, 2));
        QVERIFY(!s.shell->caseSaved());
        QVERIFY(!QFile::exists(s.caseFile(QStringLiteral("rpt1.jpg"))));

        QVERIFY2(s.form->save(), qPrintable(s.prompt.shown.join(QLatin1Char('\n'))));
        QVERIFY(near(middleOf(s.caseFile(QStringLiteral("rpt1.jpg"))), Qt::red));
        QVERIFY(near(middleOf(s.caseFile(QStringLiteral("rpt2.jpg"))), Qt::blue));
        QVERIFY(!QFile::exists(s.caseFile(QStringLiteral("rpt3.jpg"))));
        const QString firstFolder = s.caseFolder();

        s.shell->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        QVERIFY(s.caseId() != first);
        QCOMPARE(s.boxes->boxes().filledCount(), 0);

        QVERIFY(s.form->openCaseById(first));
        QCOMPARE(s.boxes->boxes().filledCount(), 2);
        QVERIFY(near(s.boxes->boxes().picture(1).pixelColor(160, 120), Qt::red));
        QVERIFY(near(s.boxes->boxes().picture(2).pixelColor(160, 120), Qt::blue));
        // A save without picture changes leaves the files alone.
        const QDateTime written = QFileInfo(QDir(firstFolder).filePath(QStringLiteral("rpt1.jpg"))).lastModified();
        s.type(F::Name, QStringLiteral("赵六"));
        QVERIFY(s.form->save());
        QCOMPARE(QFileInfo(QDir(firstFolder).filePath(QStringLiteral("rpt1.jpg"))).lastModified(), written);
    }

    // Only a box the user emptied loses its file, and the file goes to the
    // case's ".trash"; a file that could not be read at opening stays.
    void clearedBoxGoesToTrashUnreadableFileStays()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        QVERIFY(flat(Qt::red).save(s.caseFile(QStringLiteral("rpt1.jpg")), "JPG"));
        QVERIFY(flat(Qt::green).save(s.caseFile(QStringLiteral("rpt2.jpg")), "JPG"));
        QFile broken(s.caseFile(QStringLiteral("rpt4.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("still being copied");
        broken.close();
        s.shell->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        QVERIFY(s.form->openCaseById(id));
        QCOMPARE(s.boxes->boxes().filledCount(), 2);
        QVERIFY(s.boxes->boxes().isEmpty(4));

        s.boxes->selectBox(2);
        s.boxes->deleteSelected();
        QVERIFY(s.form->save());
        QVERIFY(QFile::exists(s.caseFile(QStringLiteral("rpt1.jpg"))));
        QVERIFY(!QFile::exists(s.caseFile(QStringLiteral("rpt2.jpg"))));
        QVERIFY(QFile::exists(s.caseFile(QStringLiteral("rpt4.jpg"))));
        const QStringList trash = QDir(s.caseFile(QStringLiteral(".trash"))).entryList(QDir::Files);
        QCOMPARE(trash.size(), 1);
        QVERIFY(trash.first().endsWith(QStringLiteral("_rpt2.jpg")));
    }

    // A gap among the boxes refuses the whole save: no row, no file.
    void gapInTheBoxesRefusesTheSave()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        QVERIFY(s.addStill(QStringLiteral("c1.jpg"), Qt::red));
        QVERIFY(s.still->strip()->sendToPrintBox(0, 1));
        QVERIFY(s.still->strip()->sendToPrintBox(0, 3));
        s.type(F::Name, QStringLiteral("钱七"));
        s.prompt.shown.clear();
        QVERIFY(!s.form->save());
        QCOMPARE(s.prompt.shown,
                 QStringList{QStringLiteral("保存|报告图片[2]为空,请重新选择要打印的图片,尽量不要为空!")});
        QVERIFY(!QFile::exists(s.caseFile(QStringLiteral("rpt1.jpg"))));
        QVERIFY(!QFile::exists(s.caseFile(QStringLiteral("rpt3.jpg"))));
        QCOMPARE(s.column(id, QStringLiteral("name")).toString(), QStringLiteral("未命名"));
        QVERIFY(!s.shell->caseSaved());
    }

    // Printing saves the edits first, records the print with the release
    // time, and then shows the printed case read-only when the user's rights
    // say so.
    void printSavesFirstReleasesAndLocks_data()
    {
        QTest::addColumn<bool>("lockAfterPrint");
        QTest::newRow("with B_DisablReportAfterPrint") << true;
        QTest::newRow("without") << false;
    }
    void printSavesFirstReleasesAndLocks()
    {
        QFETCH(bool, lockAfterPrint);
        Station s(lockAfterPrint);
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        s.type(F::Name, QStringLiteral("孙八"));
        QVERIFY(s.addStill(QStringLiteral("c1.jpg"), Qt::red));
        QVERIFY(s.still->strip()->sendToPrintBox(0, 1));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        ReportPreviewWindow *preview = s.printing->openPreview();
        QVERIFY2(preview, qPrintable(s.prompt.shown.join(QLatin1Char('\n'))));
        QCOMPARE(s.column(id, QStringLiteral("name")).toString(), QStringLiteral("孙八"));
        QVERIFY(QFile::exists(s.caseFile(QStringLiteral("rpt1.jpg"))));
        s.printing->printFromPreview();
        QVERIFY(QFile::exists(s.dir.filePath(QStringLiteral("paper.pdf"))));
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 1);
        QCOMPARE(s.column(id, QStringLiteral("ReportState")).toInt(), 1);
        const QDateTime released = Database::toDateTime(s.column(id, QStringLiteral("ReleasedAt")));
        QVERIFY(released.isValid() && released >= before);
        QVERIFY(s.shell->caseSaved());

        QCOMPARE(!s.form->page()->field(F::Name)->isEnabled(), lockAfterPrint);
        QCOMPARE(!s.shell->command(QStringLiteral("保存"))->isEnabled(), lockAfterPrint);
        QCOMPARE(!s.boxes->boxWidget(1)->isEnabled(), lockAfterPrint);
        QCOMPARE(s.form->isPrintLocked(), lockAfterPrint);

        // A reprint keeps the first release time; opening again applies the same state.
        QVERIFY(s.printing->openPreview());
        s.printing->printFromPreview();
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 2);
        QCOMPARE(Database::toDateTime(s.column(id, QStringLiteral("ReleasedAt"))), released);
        s.shell->command(QStringLiteral("新病例(采集+写报告)"))->trigger();
        QVERIFY(s.form->page()->field(F::Name)->isEnabled());
        QVERIFY(s.boxes->boxWidget(1)->isEnabled());
        QVERIFY(s.form->openCaseById(id));
        QCOMPARE(!s.form->page()->field(F::Name)->isEnabled(), lockAfterPrint);

        // Another user takes over the session ("切换用户"): the lock follows
        // the right of the user now working, both ways.
        s.user.set(Right::DisablReportAfterPrint, !lockAfterPrint);
        s.form->applyPrintState();
        QCOMPARE(!s.form->page()->field(F::Name)->isEnabled(), !lockAfterPrint);
        QCOMPARE(!s.shell->command(QStringLiteral("保存"))->isEnabled(), !lockAfterPrint);
        QCOMPARE(s.form->isPrintLocked(), !lockAfterPrint);
    }

    // The preview's boxes: shown as the site set them up, started from the
    // saved row, and written with the print only; closing without printing
    // keeps nothing of them. The printed marker shows on the form too.
    void previewBoxesAreRecordedWithThePrint()
    {
        Station s(false, QStringLiteral("<CustomUI B_useExFieldBit0=\"True\" ExFieldBit0=\"\" "
                                        "B_useExFieldBit1=\"False\" ExFieldBit1=\"随访\"/>"));
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        s.type(F::Name, QStringLiteral("吴十"));
        auto *formMark = qobject_cast<QComboBox *>(s.form->page()->field(F::PositiveMark));
        formMark->setCurrentText(QStringLiteral("阴性"));

        ReportPreviewWindow *preview = s.printing->openPreview();
        QVERIFY2(preview, qPrintable(s.prompt.shown.join(QLatin1Char('\n'))));
        QCOMPARE(preview->extraBox(0)->accessibleName(), QStringLiteral("临床符合"));
        QCOMPARE(preview->extraBox(0)->currentText(), QStringLiteral("否"));
        QVERIFY(preview->extraBox(0)->isVisibleTo(preview));
        QVERIFY(!preview->extraBox(1)->isVisibleTo(preview));
        QCOMPARE(preview->positiveMarkBox()->currentText(), QStringLiteral("阴性"));
        QVERIFY(!preview->action(QStringLiteral("验证"))->isVisible());

        preview->extraBox(0)->setCurrentText(QStringLiteral("是"));
        preview->positiveMarkBox()->setCurrentText(QStringLiteral("阳性"));
        preview->action(QStringLiteral("关闭"))->trigger();
        QTRY_VERIFY(!s.printing->preview());
        QVERIFY(s.column(id, QStringLiteral("ExFieldBit0")).isNull());
        QCOMPARE(s.column(id, QStringLiteral("yinyangxing")).toString(), QStringLiteral("阴性"));
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 0);

        preview = s.printing->openPreview();
        QVERIFY(preview);
        preview->extraBox(0)->setCurrentText(QStringLiteral("是"));
        preview->positiveMarkBox()->setCurrentText(QStringLiteral("阳性"));
        s.printing->printFromPreview();
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 1);
        QCOMPARE(s.column(id, QStringLiteral("ExFieldBit0")).toInt(), 1);
        QVERIFY(s.column(id, QStringLiteral("ExFieldBit1")).isNull());
        QCOMPARE(s.column(id, QStringLiteral("yinyangxing")).toString(), QStringLiteral("阳性"));
        QCOMPARE(formMark->currentText(), QStringLiteral("阳性"));
        QVERIFY(s.shell->caseSaved());
        QTRY_VERIFY(!s.printing->preview());

        // A later preview starts from what was printed; the boxes of a
        // printed report stay open to change unless the user's printed
        // reports are locked.
        preview = s.printing->openPreview();
        QVERIFY(preview);
        QCOMPARE(preview->extraBox(0)->currentText(), QStringLiteral("是"));
        QCOMPARE(preview->positiveMarkBox()->currentText(), QStringLiteral("阳性"));
        QVERIFY(preview->positiveMarkBox()->isEnabled());
        preview->close();
        QTRY_VERIFY(!s.printing->preview());
        s.user.set(Right::DisablReportAfterPrint, true);
        preview = s.printing->openPreview();
        QVERIFY(preview);
        QVERIFY(!preview->positiveMarkBox()->isEnabled());
        QVERIFY(!preview->extraBox(0)->isEnabled());
        preview->close();
    }

    // With the fee-check program, "打印" waits for its verdict: the preview
    // asks at once ("与防漏费系统接口通迅失败!" when it cannot be reached),
    // direct print prints nothing and leaves the preview open, and
    // "YYZ#TRUE" allows the print.
    void feeCheckHoldsThePrint()
    {
        Station s(false, QStringLiteral("<HIS FangLouFei_System=\"True\"/>"));
        QStringList sent;
        bool reachable = false;
        s.printing->setFeeCheckSender([&](const QString &text) {
            sent << text;
            return reachable;
        });
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        s.type(F::Name, QStringLiteral("郑十一"));
        s.prompt.shown.clear();

        s.printing->directPrint();
        ReportPreviewWindow *preview = s.printing->preview();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(preview->action(QStringLiteral("验证"))->isVisible());
        QVERIFY(!preview->action(QStringLiteral("打印"))->isEnabled());
        QCOMPARE(sent, QStringList{QStringLiteral("YZP#xm_郑十一#xb_女#nl_0#kdys_")});
        QVERIFY(s.prompt.shown.contains(QStringLiteral("防漏费系统|与防漏费系统接口通迅失败!")));
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 0);

        reachable = true;
        preview->action(QStringLiteral("验证"))->trigger();
        QCOMPARE(sent.size(), 2);
        s.printing->setFeeCheckVerdict(false);
        QVERIFY(!preview->action(QStringLiteral("打印"))->isEnabled());
        s.printing->printFromPreview();
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 0);

        s.printing->setFeeCheckVerdict(true);
        QVERIFY(preview->action(QStringLiteral("打印"))->isEnabled());
        preview->action(QStringLiteral("打印"))->trigger();
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 1);
        QTRY_VERIFY(!s.printing->preview());
    }

    // "WordPrint": the print command saves and hands the case to Word
    // printing; no preview opens and nothing is recorded here. Without Word
    // printing the user is told that nothing was printed.
    void wordPrintTakesOverThePrintCommand()
    {
        Station s(false, QStringLiteral("<Print WordPrint=\"True\"/>"));
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        s.type(F::Name, QStringLiteral("冯十二"));
        s.prompt.shown.clear();
        QVERIFY(!s.printing->openPreview());
        QVERIFY(s.prompt.shown.contains(QStringLiteral("打印|Word打印程序不可用，报告未打印!")));
        QCOMPARE(s.column(id, QStringLiteral("name")).toString(), QStringLiteral("冯十二"));

        QList<qint64> handedOver;
        s.printing->setWordPrint([&](qint64 caseId, const QString &) {
            handedOver << caseId;
            return true;
        });
        s.prompt.shown.clear();
        QVERIFY(!s.printing->openPreview());
        QCOMPARE(handedOver, QList<qint64>{id});
        QVERIFY(!s.prompt.shown.contains(QStringLiteral("打印|Word打印程序不可用，报告未打印!")));
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 0);
        QCOMPARE(s.column(id, QStringLiteral("ReportState")).toInt(), 0);
    }

    // Closing the preview without printing applies the after-print lock
    // again: a case another station printed meanwhile becomes read-only.
    void closingThePreviewReappliesTheLock()
    {
        Station s(true);
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        s.type(F::Name, QStringLiteral("陈十三"));
        ReportPreviewWindow *preview = s.printing->openPreview();
        QVERIFY(preview);
        QVERIFY(s.form->page()->field(F::Name)->isEnabled());
        QVERIFY(s.dm->mainconnect()->execAffected(QStringLiteral("UPDATE patient SET PrintedCount = 1 WHERE id = ?"),
                                                  {id}));
        preview->action(QStringLiteral("关闭"))->trigger();
        QVERIFY(!s.form->page()->field(F::Name)->isEnabled());
        QCOMPARE(s.column(id, QStringLiteral("ReportState")).toInt(), 0);
    }

    // A save that is refused (another station took the case) prints nothing.
    void refusedSaveStopsThePrint()
    {
        Station s;
        QVERIFY(s.showAndWaitForFirstCase());
        const qint64 id = s.caseId();
        QVERIFY(s.dm->mainconnect()->execAffected(
            QStringLiteral("UPDATE patient SET DOCuser = ?, LockStation = ?, LockLeaseAt = ? WHERE id = ?"),
            {QStringLiteral("张医生"), QStringLiteral("host-b/二诊室"), QDateTime::currentDateTime(), id}));
        s.type(F::Name, QStringLiteral("周九"));
        s.prompt.shown.clear();
        QVERIFY(!s.printing->openPreview());
        QCOMPARE(s.prompt.shown,
                 QStringList{QStringLiteral("保存|当前病人已被其它用户打开，当前编辑内容不允许被保存!")});
        s.printing->directPrint();
        QVERIFY(!QFile::exists(s.dir.filePath(QStringLiteral("paper.pdf"))));
        QCOMPARE(s.column(id, QStringLiteral("PrintedCount")).toInt(), 0);
        QVERIFY(s.column(id, QStringLiteral("ReleasedAt")).isNull());
        QCOMPARE(s.form->page()->value(F::Name), QStringLiteral("周九"));
    }
};

QTEST_MAIN(TestCasePrintUi)
#include "tst_output_caseprint_ui.moc"

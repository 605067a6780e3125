/*
 * Adds the print commands to the main window, builds a case's report from its saved database row
 * and report format, and guards printing with a chain of checks. openPreview runs these checks: an
 * open case, a successful save, the exam's age, Word printing, and the patient's name and age. It
 * then opens one modal preview whose callbacks all lead back here. printFromPreview hands the
 * preview's pages and m_request to ReportPrintJob and then runs the after-print steps. The state
 * shared between calls is m_preview, m_request (filled at open, extras added at print), the
 * fee-check flags, m_saved and m_printing. Most methods dereference m_shell, which only onCreate
 * sets.
 */
#include "ReportPrintModule.h"

#include "ReportFormatWindow.h"
#include "ReportPreviewWindow.h"
#include "SystemPrinter.h"
#include "cases/CaseSession.h"
#include "cases/StationDatabase.h"
#include "cases/ui/CasesModule.h"
#include "config/SettingsCatalogue.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "output/CaseReport.h"
#include "output/PrintRecord.h"
#include "output/ReportFields.h"
#include "output/ReportFormatStore.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"
#include "users/LoggedInUser.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QStatusBar>

namespace usws {

ReportPrintModule::ReportPrintModule(StationDatabase &dm, CasesModule &cases, const LoggedInUser &user)
    : m_dm(dm)
    , m_cases(cases)
    , m_user(user)
{
    // The default factory reads m_shell at each call. Before onCreate the dialog gets no parent;
    // afterwards it gets the shell's dialog parent. setPrinterFactory replaces this factory.
    m_printerFactory = [this](bool showDialog) -> std::unique_ptr<ReportPrinter> {
        return std::make_unique<SystemPrinter>(showDialog, m_shell ? m_shell->dialogParent() : nullptr);
    };
}

ReportPrintModule::~ReportPrintModule()
{
    // m_preview is a QPointer, so it is already null if the window was destroyed elsewhere; the
    // check keeps it from being deleted twice.
    if (m_preview)
        delete m_preview.data();
}

QString ReportPrintModule::noCaseText()
{
    return QStringLiteral("没有打开的病例，无法打印!");
}

QString ReportPrintModule::tooOldText()
{
    return QStringLiteral("打印时间,距检查时已超过七天,禁止打印");
}

QString ReportPrintModule::unnamedRefusedText()
{
    return QStringLiteral("请输入正确的病人姓名！\"未命名\"的病人，系统自动放弃打印!");
}

void ReportPrintModule::onCreate(WorkstationShell &shell)
{
    m_shell = &shell;
    // "打印预览", "直接打印" and the File menu's "打印" all go through openPreview; directPrint then prints
    // from the window it returns.
    shell.provideCommand(QStringLiteral("打印预览"), [this] { openPreview(); });
    shell.provideCommand(QStringLiteral("直接打印"), [this] { directPrint(); });
    if (shell.statusBar())
        m_formatBox = shell.statusBar()->findChild<QComboBox *>(QStringLiteral("RptFmt"));
    if (QMenu *file = shell.topMenu(QStringLiteral("文件 &F"))) {
        QAction *print = file->addAction(QStringLiteral("打印"), this, [this] { openPreview(); });
        print->setObjectName(QStringLiteral("print_menu"));
    }
    if (QMenu *settings = shell.topMenu(QStringLiteral("设置 ")))
        settings->addAction(QStringLiteral("修改报告格式"), this, [this] { openFormatWindow(); });
}

ReportFormatWindow *ReportPrintModule::openFormatWindow()
{
    // Without the system-setup right no window opens and the caller gets nullptr.
    if (!checkRight(m_user, Right::SysSetup, QStringLiteral("修改报告格式"))) {
        warn(noRightCaption(), noRightText());
        return nullptr;
    }
    // Only one format window exists at a time. The open one is closed, and since it deletes itself
    // on close, m_formatWindow turns null.
    if (m_formatWindow)
        m_formatWindow->close();
    auto *window = new ReportFormatWindow(m_shell->context().station.file(QStringLiteral("reportformat")),
                                          *m_shell->context().params, m_shell->prompt(),
                                          m_user.has(Right::EditOtherReport), m_shell->dialogParent());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A new default format refills the box and selects that name, so the next currentFormat()
    // returns it.
    connect(window, &ReportFormatWindow::defaultFormatChanged, this, [this](const QString &name) {
        fillFormatBox();
        if (m_formatBox)
            m_formatBox->setCurrentText(name);
    });
    // Lets the format window look a case up by its number on the main connection. A lost
    // connection yields the same text the print job uses.
    window->findCase = [this](const QString &csid) -> Result<QVariantMap> {
        Database *db = m_dm.mainconnect();
        if (!db)
            return Result<QVariantMap>::failure(ReportPrintJob::connectionLostText());
        return PrintRecord::caseRowByNumber(*db, csid);
    };
    m_formatWindow = window;
    window->open();
    return window;
}

void ReportPrintModule::onFirstShow(WorkstationShell &)
{
    // The box is filled on first show rather than in onCreate.
    fillFormatBox();
}

void ReportPrintModule::fillFormatBox()
{
    if (!m_formatBox)
        return;
    const ReportFormatStore store(m_shell->context().station.file(QStringLiteral("reportformat")));
    const OutputSettings settings = OutputSettings::read(*m_shell->context().params);
    // After clear and addItems the box selects the first listed format. The stored default
    // replaces it only when the store lists that name.
    m_formatBox->clear();
    m_formatBox->addItems(store.formats());
    const Result<QString> current = store.listedName(settings.defaultFormat);
    if (current)
        m_formatBox->setCurrentText(current.value());
}

QString ReportPrintModule::currentFormat() const
{
    // The box's non-empty text comes first. With no box, or an empty one, the stored default
    // format is used.
    if (m_formatBox && !m_formatBox->currentText().isEmpty())
        return m_formatBox->currentText();
    return OutputSettings::read(*m_shell->context().params).defaultFormat;
}

QString ReportPrintModule::reportTitle() const
{
    // The title comes from the status bar's title box when it shows non-empty text, otherwise from
    // the stored ReportTitle value.
    if (m_shell->statusBar()) {
        if (auto *box = m_shell->statusBar()->findChild<QComboBox *>(QStringLiteral("Report_TitleCbx_Mfrm")))
            if (!box->currentText().isEmpty())
                return box->currentText();
    }
    return storedString(*m_shell->context().params, keys::ReportTitle);
}

void ReportPrintModule::warn(const QString &caption, const QString &text)
{
    m_shell->prompt().warn(caption, text);
}

// Reads the case row by id and picks its format: rep_format trimmed, or currentFormat() when that
// is empty. It resolves the format to a file through the store and builds the report with the
// contract values, the row and the current time. Any failing step returns its error text and no
// report.
Result<CaseReport> ReportPrintModule::buildReport(qint64 caseId, const QString &folder)
{
    Database *db = m_dm.mainconnect();
    if (!db)
        return Result<CaseReport>::failure(ReportPrintJob::connectionLostText());
    const Result<QVariantMap> row = PrintRecord::caseRow(*db, caseId);
    if (!row)
        return Result<CaseReport>::failure(row.error());
    ReportFields fields;
    fields.setDataset(QStringLiteral("db"), row.value());
    const OutputSettings settings = OutputSettings::read(*m_shell->context().params);
    // The case keeps the format it was saved with; a case without one takes
    // the current format.
    QString format = ReportFields::display(fields.value(QStringLiteral("db"), QStringLiteral("rep_format"))).trimmed();
    if (format.isEmpty())
        format = currentFormat();
    const ReportFormatStore store(m_shell->context().station.file(QStringLiteral("reportformat")));
    const Result<QString> path = store.resolve(format);
    if (!path)
        return Result<CaseReport>::failure(path.error());
    return CaseReport::build(path.value(), settings.contractValues(folder, reportTitle()), row.value(),
                             QDateTime::currentDateTime());
}

ReportPreviewWindow *ReportPrintModule::openPreview()
{
    // A second call raises the open preview and returns it without checking or saving again.
    if (m_preview) {
        m_preview->raise();
        return m_preview;
    }
    CaseSession *session = m_cases.session();
    // A missing session or a CurrentCaseId of zero or below means no case is open.
    if (!session || session->CurrentCaseId <= 0) {
        warn(QStringLiteral("打印"), noCaseText());
        return nullptr;
    }
    const qint64 caseId = session->CurrentCaseId;
    appLog(QStringLiteral("mainform"), QStringLiteral("开始打印预览!"));
    appLog(QStringLiteral("mainform"), QStringLiteral("打印预览:pid=%1").arg(caseId));

    // The page shows the saved row: a failed save stops here rather than
    // printing something other than the screen.
    m_saved = false;
    // m_saved is reset first, so it tells whether this preview's case was saved. Without a save
    // hook nothing is saved and it stays false.
    if (m_save) {
        const Status saved = m_save();
        if (!saved) {
            appLog(QStringLiteral("打印预览"), QStringLiteral("保存失败，未打印:") + saved.error());
            return nullptr;
        }
        m_saved = true;
    }

    const Result<QString> folder = session->currentCaseFolder();
    // A failed folder lookup does not stop the preview; an empty folder is passed on instead.
    const Result<CaseReport> report = buildReport(caseId, folder ? folder.value() : QString());
    if (!report) {
        warn(QStringLiteral("打印"), report.error());
        return nullptr;
    }
    const QVariantMap &row = report.value().caseRow;
    ReportFields fields;
    fields.setDataset(QStringLiteral("db"), row);
    const QDateTime examined = Database::toDateTime(fields.value(QStringLiteral("db"), QStringLiteral("baogaoriqi")));
    // An invalid exam date skips the check. daysTo counts midnights passed, so an exam eight days
    // back gives 8 > 7 and needs the right, while seven days back still prints. Because of
    // short-circuiting, checkRight is only called for old exams.
    if (examined.isValid() && examined.daysTo(QDateTime::currentDateTime()) > 7 &&
        !checkRight(m_user, Right::CanPrintAfter7Day, QStringLiteral("打印"))) {
        warn(QStringLiteral("打印"), tooOldText());
        return nullptr;
    }
    const OutputSettings settings = OutputSettings::read(*m_shell->context().params);
    // Word printing returns nullptr whether or not it started, so directPrint stops there and no
    // preview opens.
    if (settings.wordPrint) {
        // Word printing records its own print once the document is printed;
        // nothing is released here.
        const QString csid = ReportFields::display(fields.value(QStringLiteral("db"), QStringLiteral("csid")));
        appLog(QStringLiteral("mainform"), QStringLiteral("启动word打印!"));
        if (!m_wordPrint || !m_wordPrint(caseId, csid)) {
            appLog(QStringLiteral("mainform"), QStringLiteral("word打印未启动: csid=") + csid);
            warn(QStringLiteral("打印"), wordPrintMissingText());
        }
        return nullptr;
    }
    const QString name = ReportFields::display(fields.value(QStringLiteral("db"), QStringLiteral("name"))).trimmed();
    // The name is compared after trimming. A user with the right only gets a warning and the
    // preview goes on.
    if (name == QStringLiteral("未命名")) {
        if (!m_user.has(Right::EnablePrintNoName)) {
            warn(QStringLiteral("打印"), unnamedRefusedText());
            return nullptr;
        }
        warn(QStringLiteral("打印"), QStringLiteral("姓名可能为\"未命名\"!"));
    }
    // Only an age that reads exactly "0" after trimming warns, and the warning does not stop the
    // preview.
    if (ReportFields::display(fields.value(QStringLiteral("db"), QStringLiteral("age"))).trimmed() ==
        QLatin1String("0"))
        warn(QStringLiteral("打印"), QStringLiteral("请注意： 年龄=0"));

    // The request is rebuilt for each preview; its extras are only filled in when "打印" is pressed.
    m_request = PrintRequest();
    m_request.caseId = caseId;
    m_request.csid = ReportFields::display(fields.value(QStringLiteral("db"), QStringLiteral("csid")));
    m_request.caseImageDir = folder ? folder.value() : QString();
    m_request.useOutDir = settings.useOutDir;

    // The case id and number identify the case; the patient's name stays out of the log.
    appLog(QStringLiteral("mainform"), QStringLiteral("打印预览:pid=%1 csid=%2").arg(caseId).arg(m_request.csid));
    auto *window = new ReportPreviewWindow(report.value(), m_shell->dialogParent());
    // While the preview is open the main window cannot switch cases.
    window->setWindowModality(Qt::WindowModal);
    window->onPrint = [this] { printFromPreview(); };
    // Export is allowed only with the in-and-out right; otherwise a warning is shown and false is
    // returned.
    window->mayExport = [this] {
        if (checkRight(m_user, Right::InAndOut, QStringLiteral("导出")))
            return true;
        warn(noRightCaption(), noRightText());
        return false;
    };
    // The chosen font size is written to the parameter store and saved at once.
    window->onFontSizeSaved = [this](int size) {
        ConfigStore &params = *m_shell->context().params;
        params.writeInteger(outputkeys::ReportFontSize.sectionName(), outputkeys::ReportFontSize.keyName(), size);
        params.save();
    };
    window->onError = [this](const QString &text) { warn(QStringLiteral("导出"), text); };
    window->onEditObject = [this](const QString &name) { editObject(name); };
    window->showExtraBoxes(settings.useExField0, settings.exField0Caption, settings.useExField1,
                           settings.exField1Caption);
    // The after-print lock, read-only variant: a released report keeps its
    // marker and boxes for a user who may not change a printed report.
    const QVariant printedCount = fields.value(QStringLiteral("db"), QStringLiteral("PrintedCount"));
    // Read-only needs all three: PrintedCount not null, above zero, and the user holding
    // DisablReportAfterPrint. For example, PrintedCount 2 with that right locks the boxes, while a
    // null count leaves them editable.
    window->setBoxesReadOnly(!printedCount.isNull() && printedCount.toInt() > 0 &&
                             m_user.has(Right::DisablReportAfterPrint));
    // With the fee-check program, "打印" waits for its verdict on this case.
    m_feeCheckOn = settings.feeCheckSystem;
    // Each preview starts unverified, so with the fee check on, "打印" stays disabled until a
    // verdict arrives.
    m_feeCheckPassed = false;
    window->setFeeCheckVisible(m_feeCheckOn);
    window->setPrintEnabled(printAllowed());
    window->onVerify = [this] { verifyFee(); };
    // The case id is captured when the preview opens, so previewClosed names this preview's case
    // even if the session has moved on.
    connect(window, &ReportPreviewWindow::closed, this, [this, caseId] {
        m_feeCheckPassed = false;
        Q_EMIT previewClosed(caseId);
    });
    m_preview = window;
    window->show();
    // The first verification is sent as soon as the window shows.
    if (m_feeCheckOn)
        verifyFee();
    return window;
}

QString ReportPrintModule::wordPrintMissingText()
{
    return QStringLiteral("Word打印程序不可用，报告未打印!");
}

QString ReportPrintModule::feeCheckFailedText()
{
    return QStringLiteral("与防漏费系统接口通迅失败!");
}

void ReportPrintModule::verifyFee()
{
    // Disables "打印" before sending; the answer arrives later through setFeeCheckVerdict. The text
    // joins four columns with fixed tags, so an age of 45 appears as "#nl_45".
    if (!m_preview || !m_feeCheckOn)
        return;
    m_feeCheckPassed = false;
    m_preview->setPrintEnabled(false);
    ReportFields fields;
    fields.setDataset(QStringLiteral("db"), m_preview->report().caseRow);
    const auto column = [&fields](const char *name) {
        return ReportFields::display(fields.value(QStringLiteral("db"), QString::fromLatin1(name)));
    };
    const QString text = QStringLiteral("YZP#xm_") + column("name") + QStringLiteral("#xb_") + column("sex") +
                         QStringLiteral("#nl_") + column("age") + QStringLiteral("#kdys_") + column("shenqingdoc");
    // A missing sender and an unreachable program are treated alike: a warning is shown and "打印"
    // stays disabled.
    if (!m_sendFeeCheck || !m_sendFeeCheck(text)) {
        appLog(QStringLiteral("防漏费系统"), QStringLiteral("验证未送达: csid=") + m_request.csid);
        warn(QStringLiteral("防漏费系统"), feeCheckFailedText());
    }
}

void ReportPrintModule::setFeeCheckVerdict(bool paid)
{
    // A verdict counts only while the open preview uses the fee check.
    if (!m_feeCheckOn)
        return;
    m_feeCheckPassed = paid;
    appLog(QStringLiteral("防漏费系统"),
           QStringLiteral("csid=%1 %2")
               .arg(m_request.csid, paid ? QStringLiteral("YYZ#TRUE") : QStringLiteral("YYZ#FALSE")));
    // During a print the button is left alone; printFromPreview restores it from printAllowed when
    // the job ends.
    if (m_preview && !m_printing)
        m_preview->setPrintEnabled(paid);
}

void ReportPrintModule::printFromPreview()
{
    // m_printing stops a second print from starting while one is running.
    if (!m_preview || m_printing)
        return;
    // Direct print while the fee-check program has not allowed it prints
    // nothing and leaves the preview open.
    if (!printAllowed())
        return;
    if (!checkRight(m_user, Right::PrinttoPaper, QStringLiteral("打印"))) {
        warn(noRightCaption(), noRightText());
        return;
    }
    Database *db = m_dm.mainconnect();
    if (!db) {
        warn(QStringLiteral("打印"), ReportPrintJob::connectionLostText());
        return;
    }
    // One print per click, however often "打印" is pressed meanwhile.
    m_printing = true;
    QAction *printAction = m_preview->action(QStringLiteral("打印"));
    if (printAction)
        printAction->setEnabled(false);
    UserPrompt &prompt = m_shell->prompt();
    // On a failed page picture, the user is first asked whether to retry (default yes), then
    // whether to print without the picture (default no). Answering no to both cancels. The lambda
    // holds prompt by reference and is only used during run.
    const auto onPictureFailure = [&prompt](const QString &path, const QString &) {
        if (prompt.askYesNo(QStringLiteral("生成报告图像"),
                            QStringLiteral("  生成报告图像") + path + QStringLiteral("失败，是否重试?"), true))
            return ReportPrintJob::PictureChoice::Retry;
        if (prompt.askYesNo(QStringLiteral("生成报告图像"), QStringLiteral("不生成报告图像，继续打印?"), false))
            return ReportPrintJob::PictureChoice::PrintWithout;
        return ReportPrintJob::PictureChoice::Cancel;
    };
    const OutputSettings settings = OutputSettings::read(*m_shell->context().params);
    // A new printer is made for each print, with or without the print dialog as the settings say.
    std::unique_ptr<ReportPrinter> printer = m_printerFactory(settings.showPrintDialog);
    // The boxes are read at the moment of printing, so changes made in the preview are recorded.
    m_request.extras = m_preview->extras();
    const Result<PrintReceipt> done =
        ReportPrintJob::run(*db, m_preview->report().pages, m_request, *printer, onPictureFailure);
    // The flag is cleared and the button restored before the result is checked, so a failed print
    // can be tried again. m_preview is checked once more because the window may be gone after the
    // job.
    m_printing = false;
    if (printAction && m_preview)
        printAction->setEnabled(printAllowed());
    if (!done) {
        warn(QStringLiteral("打印"), done.error());
        return;
    }
    // A cancelled print ends here, leaving the preview open and nothing recorded in the main
    // window.
    if (done.value().outcome != ReportPrinter::Outcome::Printed)
        return;
    // The marker is passed on only when the preview chose one.
    if (m_markSink && m_request.extras.positiveMark)
        m_markSink(*m_request.extras.positiveMark);
    if (m_after)
        m_after(m_request, done.value());
    else
        // Uploads to the image service and returns to the HIS join here.
        appLog(QStringLiteral("打印预览"),
               QStringLiteral("打印后上传与回传未接入: csid=%1 图片=%2").arg(m_request.csid, done.value().pagePicture));
    // Only a case that was saved for this print is now saved; without the
    // save, unsaved edits on the screen must still be saved.
    if (m_saved)
        m_shell->setCaseSaved(true);
    // printed is emitted before the close, and the close's closed signal then emits previewClosed,
    // so listeners see printed first.
    Q_EMIT printed(m_request.caseId);
    if (m_preview)
        m_preview->close();
    // The new-case command runs only if the shell has it and it is enabled.
    if (settings.createNewCaseAfterPrint) {
        if (QAction *newCase = m_shell->command(QStringLiteral("新病例(采集+写报告)")); newCase && newCase->isEnabled())
            newCase->trigger();
    }
}

QString ReportPrintModule::noEditRightText()
{
    return QStringLiteral("非管理员用户，没有权限打印前编辑报告!");
}

void ReportPrintModule::editObject(const QString &objectName)
{
    if (!m_preview)
        return;
    if (!checkRight(m_user, Right::EditReportOnPrintView, QStringLiteral("打印前编辑报告"))) {
        warn(noRightCaption(), noEditRightText());
        return;
    }
    // A test's asker answers first. Otherwise a dialog asks for the text, except when
    // USWS_UNATTENDED is 1, where nothing changes.
    const QString before = m_preview->objectText(objectName);
    std::optional<QString> after;
    if (m_askText) {
        after = m_askText(before);
    } else if (qEnvironmentVariableIntValue("USWS_UNATTENDED") != 1) {
        bool ok = false;
        const QString text =
            QInputDialog::getMultiLineText(m_preview, QStringLiteral("报告预览"), objectName, before, &ok);
        if (ok)
            after = text;
    }
    // A cancelled dialog, or text equal to the old text, leaves the report without a new layout.
    if (!after || *after == before)
        return;
    if (m_preview->replaceObjectText(objectName, *after))
        // Which object changed and by how much; the report text itself stays out of the log.
        appLog(QStringLiteral("打印前编辑报告"), QStringLiteral("病例:%1 对象:%2 原文%3字 新文%4字")
                                                     .arg(m_request.csid, objectName)
                                                     .arg(before.size())
                                                     .arg(after->size()));
}

void ReportPrintModule::directPrint()
{
    // If a preview is already open, it is the one printed. With the fee check on, the verdict is
    // still pending right after opening, so printFromPreview returns without printing and the
    // preview stays open.
    ReportPreviewWindow *window = openPreview();
    if (!window)
        return;
    printFromPreview();
}

} // namespace usws

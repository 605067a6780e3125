#pragma once

#include "ReportPreviewWindow.h"
#include "output/OutputSettings.h"
#include "output/ReportPrintJob.h"
#include "shell/WorkstationModule.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;

namespace usws {

class CasesModule;
class ReportFormatWindow;
class LoggedInUser;
class StationDatabase;
struct CaseReport;

// The print commands of the main window: "打印预览" (checks, then the
// preview of the saved case), "直接打印", and the preview's "打印". Also
// fills the status bar's report format box from the format folder.
class ReportPrintModule final : public QObject, public WorkstationModule
{
    Q_OBJECT
public:
    ReportPrintModule(StationDatabase &dm, CasesModule &cases, const LoggedInUser &user);
    ~ReportPrintModule() override;

    QString moduleName() const override { return QStringLiteral("report output"); }
    void onCreate(WorkstationShell &shell) override;
    void onFirstShow(WorkstationShell &shell) override;

    // Seams for the parts that other subsystems own. `save` saves the open
    // case and says whether it succeeded; nothing prints after a failed save.
    void setSaveBeforePrint(std::function<Status()> save) { m_save = std::move(save); }
    // Runs after a print was recorded: uploads, notices to the HIS and the
    // image service.
    void setAfterPrint(std::function<void(const PrintRequest &, const PrintReceipt &)> after)
    {
        m_after = std::move(after);
    }
    // The fee-check program: sends it a text, false when it cannot be reached.
    void setFeeCheckSender(std::function<bool(const QString &)> send) { m_sendFeeCheck = std::move(send); }
    // After a print: the marker chosen in the preview, for the main window's box.
    void setPositiveMarkSink(std::function<void(const QString &)> sink) { m_markSink = std::move(sink); }
    // The fee-check program's verdict ("YYZ#TRUE" / "YYZ#FALSE").
    void setFeeCheckVerdict(bool paid);
    // "验证": asks the fee-check program again; "打印" waits for its verdict.
    void verifyFee();
    static QString feeCheckFailedText();
    // "WordPrint": the print command hands the saved case to Word printing
    // instead of opening the preview. False when it could not be started.
    void setWordPrint(std::function<bool(qint64 caseId, const QString &csid)> start) { m_wordPrint = std::move(start); }
    static QString wordPrintMissingText();
    // The printer a print goes to (the system printer unless a test sets one).
    void setPrinterFactory(std::function<std::unique_ptr<ReportPrinter>(bool showDialog)> factory)
    {
        m_printerFactory = std::move(factory);
    }

    // "打印预览": the checks, then the preview; nullptr when a check stopped it.
    ReportPreviewWindow *openPreview();
    ReportPreviewWindow *preview() const { return m_preview; }
    // The preview's "打印".
    void printFromPreview();
    // "直接打印": the preview's print without showing the pages first.
    void directPrint();

    // "修改报告格式": the format window, or nullptr without B_SysSetup.
    ReportFormatWindow *openFormatWindow();

    // The page editor on one object of the open preview (double-click).
    void editObject(const QString &objectName);
    // Asks for the new text of an object; a test may answer instead of a dialog.
    void setTextAsker(std::function<std::optional<QString>(const QString &current)> asker)
    {
        m_askText = std::move(asker);
    }
    static QString noEditRightText();

    QString currentFormat() const;
    static QString noCaseText();
    static QString tooOldText();
    static QString unnamedRefusedText();

Q_SIGNALS:
    // The paper print was accepted and recorded; the case is now released.
    void printed(qint64 caseId);
    // The preview closed, printed or not: the after-print lock is applied
    // again (another station may have printed the case meanwhile).
    void previewClosed(qint64 caseId);

private:
    Result<CaseReport> buildReport(qint64 caseId, const QString &folder);
    QString reportTitle() const;
    void fillFormatBox();
    void warn(const QString &caption, const QString &text);
    bool printAllowed() const { return !m_feeCheckOn || m_feeCheckPassed; }

    StationDatabase &m_dm;
    CasesModule &m_cases;
    const LoggedInUser &m_user;
    WorkstationShell *m_shell = nullptr;
    QPointer<ReportPreviewWindow> m_preview;
    QPointer<QWidget> m_formatWindow;
    QComboBox *m_formatBox = nullptr;
    std::function<Status()> m_save;
    std::function<void(const PrintRequest &, const PrintReceipt &)> m_after;
    std::function<std::unique_ptr<ReportPrinter>(bool)> m_printerFactory;
    std::function<std::optional<QString>(const QString &)> m_askText;
    std::function<bool(const QString &)> m_sendFeeCheck;
    std::function<bool(qint64, const QString &)> m_wordPrint;
    std::function<void(const QString &)> m_markSink;
    bool m_feeCheckOn = false;
    bool m_feeCheckPassed = false;
    PrintRequest m_request;
    bool m_saved = false;
    bool m_printing = false;
};

} // namespace usws

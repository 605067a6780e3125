#pragma once

#include "capture/buffer/FileJobRunner.h"
#include "capture/buffer/FolderCopy.h"
#include "core/Result.h"
#include "output/RenderedReport.h"
#include "search/CaseQueryBuilder.h"
#include "search/CaseSearchCriteria.h"
#include "users/LoggedInUser.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTabWidget;
class QTextBrowser;

namespace usws {

class CaseResultModel;
class Database;
class UserPrompt;

// The case search "病案管理": criteria, the paged result grid with its
// totals, the selected case's summary, findings and pictures, and the
// commands on the found cases.
class CaseSearchWindow final : public QDialog
{
    Q_OBJECT
public:
    struct Ports
    {
        Database *db = nullptr;
        const LoggedInUser *user = nullptr;
        UserPrompt *prompt = nullptr;
        QString room;             // this station's room
        QStringList allowedRooms; // "所有站点"
        QString criteriaFile;     // Select.ini
        QString localImageRoot;
        QString serverImageRoot;
        // Opens a case into the main window; false when it was refused.
        std::function<bool(qint64 caseId)> openCase;
        // Asks for a file to write (tests answer without a dialog).
        std::function<QString(const QString &caption, const QString &filter, const QString &suggested)> saveFileName;
        // Shows the result's rows as the list report for printing.
        std::function<void(const QList<QVariantMap> &rows)> printList;

        // The image commands of the grid's pop-up menu.
        QString serverMount;         // where the server's image root is mounted here ("" when not)
        bool useUncDownload = true;  // "/config/FileTrans" B_useUNCDownFile
        bool useFtpDownload = false; // "/config/FileTrans" B_UseFTPDownFile
        QString bufferFolder;        // "houtaiCap"
        // Sends one request line to the image service (the link adds "~").
        std::function<Status(const QString &request)> sendTransferRequest;
        // Hands a case folder to the FTP download (remote folder relative to
        // the FTP root, "/" separated).
        std::function<Status(const QString &csid, const QString &remoteFolder, const QString &localFolder)>
            queueFtpDownload;
        std::function<void()> showBuffer;
        // The laid-out report of a case row, for "批量导出".
        std::function<Result<RenderedReport>(const QVariantMap &row)> buildReport;
        // Asks for a folder to export into (tests answer without a dialog).
        std::function<QString(const QString &caption)> chooseFolder;
        // Copies one file of "下载图像" and "批量导出" on the worker thread
        // (FolderCopy::copyNewFile when empty; tests hold a copy here).
        FolderCopy::CopyFile copyFile;
    };

    explicit CaseSearchWindow(Ports ports, QWidget *parent = nullptr);
    ~CaseSearchWindow() override;

    // Reads the criteria from the window and runs the search ("查询").
    void runSearch();
    void openSelected();
    void deleteSelected();
    void releaseSelected();
    void exportToExcel();
    void printReport();
    void clearSavedCriteria();
    // The grid's pop-up commands on the selected case.
    void uploadImages();
    void downloadImages();
    void saveToBuffer();
    // "批量导出" of the selected rows.
    void batchExport();
    // Whether a download or export is still copying.
    bool isCopying() const { return m_job->isRunning(); }

    CaseSearchCriteria criteria() const;
    void setCriteria(const CaseSearchCriteria &criteria);
    CaseResultModel *results() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QString countText() const;
    QString moneyText() const;
    QString summaryText() const;
    int pictureCount() const;
    void selectRow(int row);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs the file work of a download or export on the worker; `done` runs
    // here when it has ended. False, with nothing started, while one runs.
    bool startFileJob(const QString &title, const QString &label, int steps, FileJobRunner::Prepare prepare,
                      std::function<void(bool cancelled)> done);
    // True, with a log line, while a job runs.
    bool refusedWhileCopying(const QString &title);
    void fileJobEnded(bool cancelled);
    // Cancels the job in progress and waits for its file to end.
    void stopFileJob();
    void build();
    QWidget *buildCriteria();
    QWidget *buildResults();
    void showSelected();
    qint64 selectedId() const;
    int selectedRow() const;
    QString selectedFolder(const QVariantMap &row) const;
    bool requireRight(Right right);
    void showContextMenu(const QPoint &pos);
    QList<int> selectedRows() const;

    Ports m_ports;
    CaseResultModel *m_model = nullptr;
    std::array<QCheckBox *, CaseSearchCriteria::FieldCount> m_fieldChecks{};
    std::array<QWidget *, CaseSearchCriteria::FieldCount> m_fieldEdits{};
    QCheckBox *m_ageCheck = nullptr;
    QSpinBox *m_ageFrom = nullptr;
    QSpinBox *m_ageTo = nullptr;
    QComboBox *m_ageUnit = nullptr;
    QCheckBox *m_conclusionCheck = nullptr;
    QLineEdit *m_conclusion = nullptr;
    QCheckBox *m_scanCheck = nullptr;
    QComboBox *m_scanState = nullptr;
    QCheckBox *m_dateCheck = nullptr;
    QDateTimeEdit *m_dateFrom = nullptr;
    QDateTimeEdit *m_dateTo = nullptr;
    QCheckBox *m_positivityCheck = nullptr;
    QComboBox *m_positivity = nullptr;
    QCheckBox *m_followUp = nullptr;
    QCheckBox *m_printedCheck = nullptr;
    QRadioButton *m_printed = nullptr;
    QRadioButton *m_unprinted = nullptr;
    QRadioButton *m_and = nullptr;
    QRadioButton *m_or = nullptr;
    QRadioButton *m_asc = nullptr;
    QRadioButton *m_desc = nullptr;
    QComboBox *m_station = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_money = nullptr;
    QTextBrowser *m_summary = nullptr;
    QTextBrowser *m_findings = nullptr;
    QListWidget *m_pictures = nullptr;
    QTabWidget *m_pages = nullptr;
    // The condition of the result shown, for exports and the list print.
    CaseCondition m_where;
    CaseSearchCriteria::Order m_order = CaseSearchCriteria::Order::Ascending;
    bool m_searched = false;
    FileJobRunner *m_job = nullptr;
    QPointer<QProgressDialog> m_progress;
    QString m_jobTitle;
    std::function<void(bool cancelled)> m_jobDone;
};

} // namespace usws

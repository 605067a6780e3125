#pragma once

#include "core/Result.h"
#include "output/RenderedReport.h"
#include "search/CaseReportExport.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QTableWidget;

namespace usws {

class FileJobRunner;
class Database;
class UserPrompt;

// The case history "历史病例追踪": the earlier cases of a patient (same name
// and sex), their pictures and report, the report's exports, and the
// quoting of an earlier report into the open case.
class CaseHistoryWindow final : public QDialog
{
    Q_OBJECT
public:
    struct Ports
    {
        Database *db = nullptr;
        UserPrompt *prompt = nullptr;
        QStringList rooms; // choices of the room condition
        QString localImageRoot;
        QString serverImageRoot;
        QString bufferFolder; // "houtaiCap"
        QString pacsBase;     // viewer address of the "Orlenta" storage row
        std::function<Result<RenderedReport>(const QVariantMap &row)> buildReport;
        std::function<bool(qint64 caseId)> openCase;
        // Appends the findings and the conclusion to the open case's editors.
        std::function<void(const QString &findings, const QString &conclusion)> quoteReport;
        std::function<QString(const QString &caption, const QString &filter, const QString &suggested)> saveFileName;
        std::function<QString(const QString &caption, const QString &label)> askText;
        std::function<void(const QString &address)> storePacsAddress;
        std::function<bool(const QUrl &url)> openUrl;
        std::function<void(const RenderedReport &report)> print;
        std::function<void()> showBuffer;
    };

    CaseHistoryWindow(Ports ports, const QString &name, const QString &sex, QWidget *parent = nullptr);
    ~CaseHistoryWindow() override;

    static QString bufferQuestion();
    static QString savedToBufferText() { return QStringLiteral("保存到后台成功！"); }
    // The viewer address of a case: only http and https bases, the case
    // number percent-encoded; invalid when either is unusable.
    static QUrl pacsUrl(const QString &base, const QString &csid);

    void runQuery();
    void clearQuery();
    int rowCount() const;
    void selectRow(int row);
    void previewSelected();
    bool hasPreview() const { return !m_report.pages.isEmpty(); }
    Result<QStringList> exportPreview(CaseReportExport::Format format, const QString &path);
    // "引用报告内容": the findings into the open report and, when chosen,
    // the case's pictures into the buffer on a worker thread; the window
    // closes when they are there.
    void quoteSelected();
    bool isCopying() const;
    void saveImageToBuffer();
    void viewInPacs();
    int imageCount() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void exportWith(CaseReportExport::Format format, const QString &caption);
    void showImages();
    void showPage();
    void zoom(double factor);
    int selectedRow() const;
    QString folderOf(const QVariantMap &row) const;
    QString selectedImage() const;

    Ports m_ports;
    QLineEdit *m_name = nullptr;
    QComboBox *m_sex = nullptr;
    QCheckBox *m_more = nullptr;
    QLineEdit *m_part = nullptr;
    QComboBox *m_room = nullptr;
    QLineEdit *m_doctor = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QTableWidget *m_grid = nullptr;
    QListWidget *m_images = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_page = nullptr;
    QCheckBox *m_copyImages = nullptr;
    FileJobRunner *m_job = nullptr;
    std::function<void()> m_copyDone; // the end of the copy in progress
    QList<QVariantMap> m_rows;
    RenderedReport m_report;
    double m_scale = 1.0;
    int m_pageIndex = 0;
};

} // namespace usws

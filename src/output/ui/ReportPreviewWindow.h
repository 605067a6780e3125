#pragma once

#include "output/CaseReport.h"
#include "output/PrintRecord.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace usws {

class PreviewPageView;

// "报告预览": the laid-out report of one case (its own snapshot, taken when
// the preview opened), zoom, exports and the print button. What printing
// and exporting do is given by the module that opens it.
class ReportPreviewWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPreviewWindow(CaseReport report, QWidget *parent = nullptr);

    const CaseReport &report() const { return m_report; }
    PreviewPageView *pages() const { return m_view; }
    QAction *action(const QString &caption) const;
    QSpinBox *fontSizeSpin() const { return m_fontSize; }
    QComboBox *positiveMarkBox() const { return m_marker; }
    QComboBox *extraBox(int bit) const { return bit == 0 ? m_extra0 : m_extra1; }

    // The two extra yes/no boxes: shown when used, under the site's caption
    // ("临床符合" and "扩展" when the site names none).
    void showExtraBoxes(bool use0, const QString &caption0, bool use1, const QString &caption1);
    // A report locked after printing: the boxes show the printed values only.
    void setBoxesReadOnly(bool readOnly);
    // What the boxes say now; recorded with the print, never before it.
    PrintRecord::Extras extras() const;
    // "验证" is there only when the fee-check program is in use.
    void setFeeCheckVisible(bool visible);
    void setPrintEnabled(bool enabled);

    void zoomBy(double step);
    void setZoom(double zoom);
    void fitPage();
    void fitWidth();
    void multiPage();
    // Sets the report font size of "MemoSJ" and lays the page out again.
    void setReportFontSize(int size);

    // The template object whose text is printed at `unitPos` of `page`, or "".
    QString objectAt(int page, QPointF unitPos) const;
    // The page editor: replaces the printed text of one text or rich object
    // for this print only and lays the report out again.
    bool replaceObjectText(const QString &objectName, const QString &text);
    QString objectText(const QString &objectName) const;

    // The export base name with every character a file name cannot hold
    // ("/\:*?"<>|" and control characters) turned into "_".
    static QString safeFileName(const QString &name);
    // Writes the report in the format `kind` ("jpg", "bmp", "tif", "pdf") to `path`.
    Status exportTo(const QString &kind, const QString &path) const;

    std::function<void()> onPrint;
    std::function<void()> onVerify;           // "验证"
    std::function<bool()> mayExport;          // the right check; true allows
    std::function<void(int)> onFontSizeSaved; // stores "ReportFontSize"
    std::function<void()> onClose;            // re-applies the after-print lock
    std::function<void(const QString &)> onError;
    std::function<void(const QString &objectName)> onEditObject; // double-click on a text

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void exportAs(const QString &kind, const QString &filter);

    CaseReport m_report;
    QToolBar *m_toolBar;
    QScrollArea *m_scroll;
    PreviewPageView *m_view;
    QSpinBox *m_fontSize = nullptr;
    QComboBox *m_marker = nullptr;
    QComboBox *m_extra0 = nullptr;
    QComboBox *m_extra1 = nullptr;
    QAction *m_extraActions[2] = {nullptr, nullptr};
    QLabel *m_extraLabels[2] = {nullptr, nullptr};
    QAction *m_extraLabelActions[2] = {nullptr, nullptr};
    QAction *m_verify = nullptr;
};

} // namespace usws

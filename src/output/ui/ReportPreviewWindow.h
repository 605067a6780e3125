#pragma once

#include "output/CaseReport.h"

#include <QWidget>

#include <functional>

class QAction;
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
};

} // namespace usws

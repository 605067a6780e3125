/*
 * Shows a CaseReport's laid-out pages in a zoomable, scrollable PreviewPageView and adds export, a
 * font size for the report text, two optional yes/no boxes and a positive marker; printing,
 * verifying, editing and error display are left to callbacks the owner sets. Edits change m_report
 * itself: the font size or replaced text rewrites a bound object, relayouts and hands the new
 * pages to the view. extras() reads the toolbar choices back for the print record. The window
 * deletes itself on close, after onClose and the closed signal.
 */
#include "ReportPreviewWindow.h"

#include "PreviewPageView.h"
#include "output/ReportFields.h"
#include "output/ReportPainter.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace usws {

ReportPreviewWindow::ReportPreviewWindow(CaseReport report, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_report(std::move(report))
{
    setObjectName(QStringLiteral("repform"));
    setWindowTitle(QStringLiteral("报告预览"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    layout->addWidget(m_toolBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    // The view is made without a parent; setWidget hands it to the scroll area.
    m_view = new PreviewPageView;
    m_view->setReport(m_report.pages);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);
    buildToolBar();
    // Only a double click on a Text or Rich line reaches onEditObject, with that object's name.
    connect(m_view, &PreviewPageView::pageDoubleClicked, this, [this](int page, QPointF at) {
        const QString name = objectAt(page, at);
        if (!name.isEmpty() && onEditObject)
            onEditObject(name);
    });
    resize(900, 1000);
}

QAction *ReportPreviewWindow::action(const QString &caption) const
{
    for (QAction *a : findChildren<QAction *>())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void ReportPreviewWindow::buildToolBar()
{
    // Each action's object name is its caption, and action() finds actions by text.
    auto add = [this](const QString &caption, auto handler) {
        QAction *a = m_toolBar->addAction(caption, this, handler);
        a->setObjectName(caption);
        return a;
    };
    // Zoom steps by 0.1, e.g. 1.0, 0.9, 0.8; each step also returns to one column through setZoom.
    add(QStringLiteral("缩小"), [this] { zoomBy(-0.1); });
    add(QStringLiteral("放大"), [this] { zoomBy(0.1); });
    add(QStringLiteral("100%"), [this] { setZoom(1.0); });
    add(QStringLiteral("整页显示"), [this] { fitPage(); });
    add(QStringLiteral("页面宽度"), [this] { fitWidth(); });
    add(QStringLiteral("多页显示"), [this] { multiPage(); });

    auto *exportMenu = new QMenu(QStringLiteral("导出"), this);
    exportMenu->addAction(QStringLiteral("导出到JPG"), this,
                          [this] { exportAs(QStringLiteral("jpg"), QStringLiteral("JPG (*.jpg)")); });
    exportMenu->addAction(QStringLiteral("导出到BMP"), this,
                          [this] { exportAs(QStringLiteral("bmp"), QStringLiteral("BMP (*.bmp)")); });
    exportMenu->addAction(QStringLiteral("导出到TIFF"), this,
                          [this] { exportAs(QStringLiteral("tif"), QStringLiteral("TIFF (*.tif)")); });
    exportMenu->addAction(QStringLiteral("导出到PDF文档"), this,
                          [this] { exportAs(QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)")); });
    auto *exportButton = new QToolButton(m_toolBar);
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setAccessibleName(QStringLiteral("导出"));
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(exportButton);

    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(QStringLiteral("最终打印字号（重新预览生效）"), m_toolBar));
    m_fontSize = new QSpinBox(m_toolBar);
    m_fontSize->setAccessibleName(QStringLiteral("字号"));
    m_fontSize->setRange(6, 48);
    // The start size is the point size of the first report text object found; with none found it
    // stays at the range minimum, 6. It is set before valueChanged is connected, so it triggers no
    // save.
    for (const QString &name : ReportContract::reportTextObjects()) {
        if (const ReportObject *o = m_report.bound.findObject(name)) {
            m_fontSize->setValue(int(o->font.pointSize));
            break;
        }
    }
    // Every change relayouts at once and also reports the size to onFontSizeSaved.
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int size) {
        setReportFontSize(size);
        if (onFontSizeSaved)
            onFontSizeSaved(size);
    });
    m_toolBar->addWidget(m_fontSize);
    m_toolBar->addSeparator();

    ReportFields fields;
    fields.setDataset(QStringLiteral("db"), m_report.caseRow);
    const auto column = [&fields](const char *name) {
        return fields.value(QStringLiteral("db"), QString::fromLatin1(name));
    };
    // The boxes start from the saved row, which is what the main window shows.
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const auto yesNoBox = [&](int bit) {
        auto *label = new QLabel(m_toolBar);
        auto *box = new QComboBox(m_toolBar);
        box->addItems({yes, no});
        const QVariant stored = column(bit == 0 ? "ExFieldBit0" : "ExFieldBit1");
        // A null or zero ExFieldBit value starts the box on the second entry, any other number on
        // the first.
        box->setCurrentText(!stored.isNull() && stored.toInt() != 0 ? yes : no);
        m_extraLabels[bit] = label;
        // The actions addWidget returns are kept because a tool bar's widgets are hidden and shown
        // through them.
        m_extraLabelActions[bit] = m_toolBar->addWidget(label);
        m_extraActions[bit] = m_toolBar->addWidget(box);
        return box;
    };
    m_extra0 = yesNoBox(0);
    m_extra1 = yesNoBox(1);
    // Both extra boxes start hidden, with default captions, until the owner calls showExtraBoxes.
    showExtraBoxes(false, {}, false, {});

    m_toolBar->addWidget(new QLabel(QStringLiteral("阳性标记"), m_toolBar));
    m_marker = new QComboBox(m_toolBar);
    m_marker->setAccessibleName(QStringLiteral("阳性标记"));
    m_marker->addItems({QStringLiteral("阴性"), QStringLiteral("阳性")});
    const QString mark = ReportFields::display(column("yinyangxing")).trimmed();
    // A stored mark other than the two listed ones is appended so it shows and is kept; an empty
    // mark selects the first entry.
    if (!mark.isEmpty() && m_marker->findText(mark) < 0)
        m_marker->addItem(mark);
    m_marker->setCurrentText(mark.isEmpty() ? QStringLiteral("阴性") : mark);
    m_toolBar->addWidget(m_marker);
    m_toolBar->addSeparator();

    m_verify = add(QStringLiteral("验证"), [this] {
        if (onVerify)
            onVerify();
    });
    // Verify stays hidden until setFeeCheckVisible(true).
    m_verify->setVisible(false);
    add(QStringLiteral("打印"), [this] {
        if (onPrint)
            onPrint();
    });
    add(QStringLiteral("关闭"), [this] { close(); });
}

void ReportPreviewWindow::showExtraBoxes(bool use0, const QString &caption0, bool use1, const QString &caption1)
{
    const bool use[2] = {use0, use1};
    // Captions are trimmed, and a blank one falls back to a fixed caption.
    const QString captions[2] = {caption0.trimmed().isEmpty() ? QStringLiteral("临床符合") : caption0.trimmed(),
                                 caption1.trimmed().isEmpty() ? QStringLiteral("扩展") : caption1.trimmed()};
    QComboBox *boxes[2] = {m_extra0, m_extra1};
    for (int bit = 0; bit < 2; ++bit) {
        m_extraLabels[bit]->setText(captions[bit]);
        boxes[bit]->setAccessibleName(captions[bit]);
        // Widgets of a tool bar are shown and hidden through their actions.
        m_extraLabelActions[bit]->setVisible(use[bit]);
        m_extraActions[bit]->setVisible(use[bit]);
    }
}

void ReportPreviewWindow::setBoxesReadOnly(bool readOnly)
{
    for (QComboBox *box : {m_marker, m_extra0, m_extra1})
        box->setEnabled(!readOnly);
}

PrintRecord::Extras ReportPreviewWindow::extras() const
{
    PrintRecord::Extras e;
    const QString yes = QStringLiteral("是");
    // A hidden box leaves its Extras field at the default, so only the boxes the owner turned on
    // are read.
    if (m_extraActions[0]->isVisible())
        e.exFieldBit0 = m_extra0->currentText() == yes;
    if (m_extraActions[1]->isVisible())
        e.exFieldBit1 = m_extra1->currentText() == yes;
    e.positiveMark = m_marker->currentText();
    return e;
}

void ReportPreviewWindow::setFeeCheckVisible(bool visible)
{
    m_verify->setVisible(visible);
}

void ReportPreviewWindow::setPrintEnabled(bool enabled)
{
    if (QAction *print = action(QStringLiteral("打印")))
        print->setEnabled(enabled);
}

void ReportPreviewWindow::zoomBy(double step)
{
    setZoom(m_view->zoom() + step);
}

void ReportPreviewWindow::setZoom(double zoom)
{
    // Any explicit zoom goes back to one page per row; multiPage sets more columns after calling
    // this.
    m_view->setColumns(1);
    m_view->setZoom(zoom);
}

void ReportPreviewWindow::fitPage()
{
    // Report units times logical DPI over PerInch give screen pixels, with 30 pixels of viewport
    // kept as margin. A 192 by 288 pixel page in a 600 by 600 viewport gives min(570/192,
    // 570/288), a zoom of about 1.98.
    const QSizeF page = m_report.pages.pageSize * (logicalDpiX() / ReportUnits::PerInch);
    const QSize room = m_scroll->viewport()->size() - QSize(30, 30);
    // An empty page size would divide by zero, so the zoom is left as it is.
    if (page.isEmpty())
        return;
    setZoom(qMin(room.width() / page.width(), room.height() / page.height()));
}

void ReportPreviewWindow::fitWidth()
{
    const double page = m_report.pages.pageSize.width() * (logicalDpiX() / ReportUnits::PerInch);
    // A zero page width leaves the zoom unchanged; otherwise the page spans the viewport less 30
    // pixels.
    if (page > 0)
        setZoom((m_scroll->viewport()->width() - 30) / page);
}

void ReportPreviewWindow::multiPage()
{
    fitPage();
    // At least two columns, or one per page when there are more; the zoom stays at the fit-page
    // value.
    m_view->setColumns(qMax(2, int(m_report.pages.pages.size())));
}

void ReportPreviewWindow::setReportFontSize(int size)
{
    // Only the object named MemoSJ is resized, and forceFontSize is set only when that object is
    // Rich.
    if (ReportObject *o = m_report.bound.findObject(QStringLiteral("MemoSJ"))) {
        o->font.pointSize = size;
        o->forceFontSize = o->kind == ObjectKind::Rich;
        m_report.relayout();
        m_view->setReport(m_report.pages);
    }
}

QString ReportPreviewWindow::objectAt(int page, QPointF unitPos) const
{
    // A page index out of range gives an empty name.
    if (page < 0 || page >= m_report.pages.pages.size())
        return {};
    // The first text line under the point whose bound object is Text or Rich wins; lines of other
    // objects are skipped.
    for (const PageItem &item : m_report.pages.pages.at(page).items) {
        if (item.kind != PageItem::Kind::TextLine || !item.rect.contains(unitPos))
            continue;
        const ReportObject *o = m_report.bound.findObject(item.object);
        if (o && (o->kind == ObjectKind::Text || o->kind == ObjectKind::Rich))
            return item.object;
    }
    return {};
}

QString ReportPreviewWindow::objectText(const QString &objectName) const
{
    const ReportObject *o = m_report.bound.findObject(objectName);
    if (!o)
        return {};
    ReportFields fields;
    fields.setDataset(QStringLiteral("db"), m_report.caseRow);
    fields.printTime = m_report.printTime;
    fields.pictures = m_report.contract.pictureCount;
    // Text objects expand their content; Rich objects expand their source and use the expanded
    // fallback when the source comes out blank.
    if (o->kind == ObjectKind::Text)
        return fields.expand(o->content);
    const QString source = fields.expand(o->source);
    return source.trimmed().isEmpty() ? fields.expand(o->fallback) : source;
}

bool ReportPreviewWindow::replaceObjectText(const QString &objectName, const QString &text)
{
    ReportObject *o = m_report.bound.findObject(objectName);
    if (!o || (o->kind != ObjectKind::Text && o->kind != ObjectKind::Rich))
        return false;
    // The edited text is taken literally: a "[" the user typed starts no field.
    QString literal = text;
    // Each bracket is doubled, e.g. "a[b]" becomes "a[[b]"; a Rich object's fallback is then
    // cleared so it cannot replace the new text.
    literal.replace(QLatin1Char('['), QStringLiteral("[["));
    if (o->kind == ObjectKind::Text) {
        o->content = literal;
    } else {
        o->source = literal;
        o->fallback.clear();
    }
    m_report.relayout();
    m_view->setReport(m_report.pages);
    return true;
}

QString ReportPreviewWindow::safeFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        // Control characters and the listed reserved characters become underscores, e.g. "A/B:1"
        // becomes "A_B_1".
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return out;
}

Status ReportPreviewWindow::exportTo(const QString &kind, const QString &path) const
{
    // PDF goes to writePdf with all pages; jpg, bmp and tif all go to writeImage.
    if (kind == QLatin1String("pdf"))
        return ReportPainter::writePdf(m_report.pages, path);
    return ReportPainter::writeImage(m_report.pages, 0, path, 200);
}

void ReportPreviewWindow::exportAs(const QString &kind, const QString &filter)
{
    // When set, mayExport can stop the export before any dialog opens.
    if (mayExport && !mayExport())
        return;
    // The suggestion joins the cleaned base name and the kind, e.g. "A_B_1.pdf".
    const QString suggested = safeFileName(m_report.contract.exportBaseName) + QLatin1Char('.') + kind;
    const QString path = QFileDialog::getSaveFileName(this, QString(), suggested, filter);
    if (path.isEmpty())
        return;
    const Status written = exportTo(kind, path);
    // A failed write is reported only when onError is set.
    if (!written && onError)
        onError(written.error());
}

void ReportPreviewWindow::closeEvent(QCloseEvent *event)
{
    // onClose runs before closed is emitted, and the close is always accepted, so WA_DeleteOnClose
    // then deletes the window.
    if (onClose)
        onClose();
    Q_EMIT closed();
    event->accept();
}

} // namespace usws

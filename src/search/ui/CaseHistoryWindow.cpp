/*
 * Lists the earlier cases that match a name and sex, narrowed by part, room, doctor and date range
 * when more conditions are chosen. Each case shows its captured pictures and a rendered report
 * preview that can be zoomed, exported and printed. The constructor builds the widgets, fills in
 * name and sex, and queries at once. Each query replaces m_rows and the grid, the grid's current
 * row drives the picture list, and the buildReport port makes the preview. Quoting can copy the
 * case folder into the buffer on a FileJobRunner, with m_copyDone holding the step to run when
 * that job finishes. Each std::function port is tested before it is called.
 */
#include "CaseHistoryWindow.h"

#include "capture/buffer/FileJobRunner.h"

#include "capture/buffer/PictureBuffer.h"
#include "capture/still/StillFiles.h"
#include "cases/CaseFolderPaths.h"
#include "cases/Database.h"
#include "core/AppLog.h"
#include "output/ReportPainter.h"
#include "search/CaseFolderView.h"
#include "search/CaseQueryBuilder.h"
#include "search/CaseSearchService.h"
#include "shell/UserPrompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace usws {

namespace {

const QString kCaption = QStringLiteral("历史病例追踪");
// Pages render at this resolution times m_scale, so scale 1.0 is 96 dpi and zooming changes only
// the multiplier.
constexpr double kPreviewDpi = 96;

QPushButton *commandButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    // The caption is also the object and accessible name, so a button can be found by its text.
    b->setObjectName(caption);
    return b;
}

QString cellText(const QVariant &v)
{
    // Dates show to the minute. Every other value uses its own string form.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return v.toString();
}

} // namespace

CaseHistoryWindow::CaseHistoryWindow(Ports ports, const QString &name, const QString &sex, QWidget *parent)
    : QDialog(parent)
    , m_ports(std::move(ports))
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("CaseHistoryWindow"));
    m_job = new FileJobRunner(this);
    connect(m_job, &FileJobRunner::finished, this, [this] {
        // std::exchange empties m_copyDone before the call. A finish with nothing pending does
        // nothing, and a pending step runs at most once per job.
        if (const std::function<void()> done = std::exchange(m_copyDone, {}))
            done();
    });
    // The widgets must exist before name and sex are filled in and before the first query reads
    // them.
    build();
    m_name->setText(name);
    m_sex->setCurrentText(sex);
    runQuery();
}

QString CaseHistoryWindow::bufferQuestion()
{
    return PictureBuffer::copiedQuestion();
}

QUrl CaseHistoryWindow::pacsUrl(const QString &base, const QString &csid)
{
    const QString number = csid.trimmed();
    const QUrl url = QUrl(base.trimmed() + QString::fromLatin1(QUrl::toPercentEncoding(number)));
    if (number.isEmpty() || !url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}

void CaseHistoryWindow::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *query = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *q = new QGridLayout(query);
    m_name = new QLineEdit(query);
    m_name->setAccessibleName(QStringLiteral("姓名"));
    m_sex = new QComboBox(query);
    m_sex->setEditable(true);
    // The blank first item lets sex be left out of the query. The box is editable so other text
    // can be typed.
    m_sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    m_sex->setAccessibleName(QStringLiteral("性别"));
    q->addWidget(new QLabel(QStringLiteral("姓名:"), query), 0, 0);
    q->addWidget(m_name, 0, 1);
    q->addWidget(new QLabel(QStringLiteral("性别:"), query), 0, 2);
    q->addWidget(m_sex, 0, 3);
    m_more = new QCheckBox(QStringLiteral("更多条件"), query);
    q->addWidget(m_more, 0, 4);
    m_part = new QLineEdit(query);
    m_room = new QComboBox(query);
    // The blank first item means no room condition, because runQuery adds a room only when the
    // text is not empty.
    m_room->addItem(QString());
    m_room->addItems(m_ports.rooms);
    m_doctor = new QLineEdit(query);
    // The default range is the last seven days up to today. It only counts when 更多条件 is checked.
    m_from = new QDateEdit(QDate::currentDate().addDays(-7), query);
    m_to = new QDateEdit(QDate::currentDate(), query);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    q->addWidget(new QLabel(QStringLiteral("检查部位:"), query), 1, 0);
    q->addWidget(m_part, 1, 1);
    q->addWidget(new QLabel(QStringLiteral("诊室:"), query), 1, 2);
    q->addWidget(m_room, 1, 3);
    q->addWidget(new QLabel(QStringLiteral("检查医生:"), query), 1, 4);
    q->addWidget(m_doctor, 1, 5);
    q->addWidget(new QLabel(QStringLiteral("检查日期:"), query), 2, 0);
    q->addWidget(m_from, 2, 1);
    q->addWidget(m_to, 2, 3);
    QPushButton *search = commandButton(QStringLiteral("查询(&S)"), query);
    QPushButton *clear = commandButton(QStringLiteral("清空查询条件"), query);
    connect(search, &QPushButton::clicked, this, &CaseHistoryWindow::runQuery);
    connect(clear, &QPushButton::clicked, this, &CaseHistoryWindow::clearQuery);
    q->addWidget(search, 2, 4);
    q->addWidget(clear, 2, 5);
    layout->addWidget(query);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QSplitter(Qt::Vertical, split);
    m_grid = new QTableWidget(0, 6, left);
    m_grid->setObjectName(QStringLiteral("HistoryGrid"));
    // These six captions follow the order of the cells built in runQuery.
    m_grid->setHorizontalHeaderLabels({QStringLiteral("超声号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                       QStringLiteral("年龄"), QStringLiteral("检查日期"), QStringLiteral("诊断结论")});
    const int widths[] = {100, 80, 80, 64, 90, 355};
    for (int i = 0; i < 6; ++i)
        m_grid->setColumnWidth(i, widths[i]);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // Moving the current row reloads the pictures. A double click builds and shows that case's
    // report.
    connect(m_grid, &QTableWidget::currentCellChanged, this, &CaseHistoryWindow::showImages);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CaseHistoryWindow::previewSelected);
    m_images = new QListWidget(left);
    m_images->setViewMode(QListView::IconMode);
    m_images->setIconSize(QSize(128, 96));
    m_images->setResizeMode(QListView::Adjust);
    m_images->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_images, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("图片另存为"), this, [this] {
            const QString file = selectedImage();
            if (file.isEmpty() || !m_ports.saveFileName)
                return;
            const QString target = m_ports.saveFileName(QStringLiteral("图片另存为"), QStringLiteral("JPG图片(*.jpg)"),
                                                        QFileInfo(file).fileName());
            if (target.isEmpty())
                return;
            // The old file is removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(target);
            if (!QFile::copy(file, target))
                m_ports.prompt->warn(kCaption, QStringLiteral("无法写入文件 ") + target);
        });
        menu.addAction(QStringLiteral("图像另存到后台"), this, &CaseHistoryWindow::saveImageToBuffer);
        menu.addAction(QStringLiteral("打印当前病例"), this, [this] {
            // The selected row's report is rebuilt into the preview before printing.
            previewSelected();
            if (hasPreview() && m_ports.print)
                m_ports.print(m_report);
        });
        menu.exec(m_images->viewport()->mapToGlobal(pos));
    });
    split->addWidget(left);

    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    // The lambda holds `right` and `tools` by reference, which is only valid while build runs.
    // Each call adds one button wired to its action.
    const auto zoomButton = [&](const QString &caption, std::function<void()> action) {
        QPushButton *b = commandButton(caption, right);
        connect(b, &QPushButton::clicked, this, std::move(action));
        tools->addWidget(b);
    };
    // Zooming out by 1/1.25 undoes one zoom in, as long as neither step hit the bounds in zoom().
    zoomButton(QStringLiteral("缩小"), [this] { zoom(1 / 1.25); });
    zoomButton(QStringLiteral("放大"), [this] { zoom(1.25); });
    zoomButton(QStringLiteral("100%"), [this] {
        m_scale = 1.0;
        showPage();
    });
    zoomButton(QStringLiteral("整页显示"), [this] {
        if (m_report.pages.isEmpty())
            return;
        // This fits the page height. With a 1123 px page at 96 dpi and a 700 px viewport, the
        // scale becomes about 0.62. It is set directly, so zoom()'s 0.2–5.0 bounds do not apply.
        const QImage img = ReportPainter::pageImage(m_report, m_pageIndex, kPreviewDpi);
        if (img.height() > 0)
            m_scale = double(m_scroll->viewport()->height()) / img.height();
        showPage();
    });
    zoomButton(QStringLiteral("页面宽度"), [this] {
        if (m_report.pages.isEmpty())
            return;
        const QImage img = ReportPainter::pageImage(m_report, m_pageIndex, kPreviewDpi);
        if (img.width() > 0)
            m_scale = double(m_scroll->viewport()->width() - 4) / img.width();
        showPage();
    });
    zoomButton(QStringLiteral("下一页"), [this] {
        if (m_report.pages.size() > 1) {
            // The index wraps around: with three pages, index 2 goes back to 0. A single page does
            // nothing.
            m_pageIndex = (m_pageIndex + 1) % int(m_report.pages.size());
            showPage();
        }
    });
    tools->addStretch();
    rv->addLayout(tools);
    m_scroll = new QScrollArea(right);
    m_page = new QLabel(m_scroll);
    m_page->setObjectName(QStringLiteral("ReportPreviewPage"));
    m_page->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_page);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The widget is not resized, so the label keeps the image size set in showPage and a zoomed
    // page scrolls instead of shrinking.
    m_scroll->setWidgetResizable(false);
    rv->addWidget(m_scroll, 1);
    auto *exports = new QHBoxLayout;
    const QList<std::pair<QString, CaseReportExport::Format>> formats = {
        {QStringLiteral("导出到html"), CaseReportExport::Format::Html},
        {QStringLiteral("导出到JPG"), CaseReportExport::Format::Jpg},
        {QStringLiteral("导出到TIFF"), CaseReportExport::Format::Tiff},
        {QStringLiteral("导出到BMP"), CaseReportExport::Format::Bmp},
        {QStringLiteral("导出到World文档"), CaseReportExport::Format::Word},
        {QStringLiteral("导出到PDF文档"), CaseReportExport::Format::Pdf},
    };
    for (const auto &[caption, format] : formats) {
        QPushButton *b = commandButton(caption, right);
        connect(b, &QPushButton::clicked, this,
                [this, caption = caption, format = format] { exportWith(format, caption); });
        exports->addWidget(b);
    }
    QPushButton *print = commandButton(QStringLiteral("打印"), right);
    connect(print, &QPushButton::clicked, this, [this] {
        if (hasPreview() && m_ports.print)
            m_ports.print(m_report);
    });
    exports->addWidget(print);
    rv->addLayout(exports);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({560, 720});
    layout->addWidget(split, 1);

    auto *commands = new QHBoxLayout;
    QPushButton *open = commandButton(QStringLiteral("打开(&O)"), this);
    connect(open, &QPushButton::clicked, this, [this] {
        const int row = selectedRow();
        // The id column is passed as the case id. The window closes only when openCase reports
        // success.
        if (row >= 0 && m_ports.openCase && m_ports.openCase(m_rows.at(row).value(QStringLiteral("id")).toLongLong()))
            accept();
    });
    QPushButton *pacs = commandButton(QStringLiteral("查看PACS影像(&O)"), this);
    connect(pacs, &QPushButton::clicked, this, &CaseHistoryWindow::viewInPacs);
    QPushButton *pacsConfig = commandButton(QStringLiteral("配置PACS地址"), this);
    connect(pacsConfig, &QPushButton::clicked, this, [this] {
        if (!m_ports.askText)
            return;
        const QString address =
            m_ports.askText(QStringLiteral("配置PACS地址"), QStringLiteral("请输入PACS查看地址:          ")).trimmed();
        if (!address.isEmpty() && m_ports.storePacsAddress)
            m_ports.storePacsAddress(address);
    });
    QPushButton *quote = commandButton(QStringLiteral("引用报告内容"), this);
    connect(quote, &QPushButton::clicked, this, &CaseHistoryWindow::quoteSelected);
    m_copyImages = new QCheckBox(QStringLiteral("引用报告时自动将图像引用到后台"), this);
    m_copyImages->setAccessibleName(m_copyImages->text());
    QPushButton *close = commandButton(QStringLiteral("返回"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : std::initializer_list<QWidget *>{open, pacs, pacsConfig, quote, m_copyImages})
        commands->addWidget(w);
    commands->addStretch();
    // The stretch pushes 返回 to the right edge, away from the other commands.
    commands->addWidget(close);
    layout->addLayout(commands);
    resize(1280, 820);
}

void CaseHistoryWindow::runQuery()
{
    // Clearing first leaves an empty grid, not stale rows, when there is no database or the query
    // fails.
    m_grid->setRowCount(0);
    m_rows.clear();
    m_images->clear();
    if (!m_ports.db)
        return;
    HistoryCriteria h;
    h.name = m_name->text();
    h.sex = m_sex->currentText();
    // Without 更多条件 only name and sex filter. With it, the range runs from the start of the
    // from-day to 23:59:59 on the to-day, so a case late on the last day still matches.
    if (m_more->isChecked()) {
        h.examPart = m_part->text();
        if (!m_room->currentText().isEmpty())
            h.rooms = QStringList{m_room->currentText()};
        h.examDoctor = m_doctor->text();
        h.from = m_from->date().startOfDay();
        h.to = QDateTime(m_to->date(), QTime(23, 59, 59));
    }
    CaseSearchService service(*m_ports.db);
    // The SQL is built for the database's own engine and then run through the search service.
    const Result<QList<QVariantMap>> rows = service.history(CaseQueryBuilder(m_ports.db->engine()).history(h));
    if (!rows) {
        appLog(kCaption, rows.error());
        m_ports.prompt->warn(kCaption, QStringLiteral("查询失败: ") + rows.error());
        return;
    }
    // m_rows keeps the full row maps while the grid shows only text. Grid row numbers index m_rows
    // directly, so both must keep the same order.
    m_rows = rows.value();
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariantMap &row = m_rows.at(r);
        // Age and unit are joined: "35" and "岁" show as "35岁". The conclusion is simplified, so
        // its line breaks become single spaces.
        const QStringList cells = {row.value(QStringLiteral("csid")).toString(),
                                   row.value(QStringLiteral("name")).toString(),
                                   row.value(QStringLiteral("sex")).toString(),
                                   row.value(QStringLiteral("age")).toString() +
                                       row.value(QStringLiteral("ageunit")).toString(),
                                   cellText(row.value(QStringLiteral("baogaoriqi"))),
                                   row.value(QStringLiteral("jianchajielun")).toString().simplified()};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // Selecting row 0 fires currentCellChanged, which loads that case's pictures.
    if (!m_rows.isEmpty())
        selectRow(0);
}

void CaseHistoryWindow::clearQuery()
{
    m_part->clear();
    m_room->setCurrentIndex(0);
    m_doctor->clear();
    m_more->setChecked(false);
    m_from->setDate(QDate::currentDate().addDays(-7));
    m_to->setDate(QDate::currentDate());
}

int CaseHistoryWindow::rowCount() const
{
    return int(m_rows.size());
}

void CaseHistoryWindow::selectRow(int row)
{
    m_grid->setCurrentCell(row, 0);
}

int CaseHistoryWindow::selectedRow() const
{
    const int row = m_grid->currentRow();
    // Returns -1 when there is no current row or the row lies beyond m_rows.
    return row >= 0 && row < m_rows.size() ? row : -1;
}

QString CaseHistoryWindow::folderOf(const QVariantMap &row) const
{
    // The stored imagepath is resolved against the local and server image roots. If it cannot be
    // resolved, the result is empty, which callers treat as no folder.
    const Result<QString> folder = resolveStoredPath(m_ports.localImageRoot, m_ports.serverImageRoot,
                                                     row.value(QStringLiteral("imagepath")).toString());
    return folder ? folder.value() : QString();
}

void CaseHistoryWindow::showImages()
{
    m_images->clear();
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString folder = folderOf(m_rows.at(row));
    if (folder.isEmpty())
        return;
    // The full path is stored under UserRole, so the save actions use the file and not the shown
    // name. Thumbnails are scaled into 128×96 keeping their aspect ratio.
    for (const QString &file : CaseFolderView::capturedPictures(folder)) {
        QPixmap thumb(file);
        auto *item = new QListWidgetItem(QIcon(thumb.scaled(128, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)),
                                         QFileInfo(file).fileName(), m_images);
        item->setData(Qt::UserRole, file);
    }
    if (m_images->count() > 0)
        m_images->setCurrentRow(0);
}

int CaseHistoryWindow::imageCount() const
{
    return m_images->count();
}

QString CaseHistoryWindow::selectedImage() const
{
    const QListWidgetItem *item = m_images->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void CaseHistoryWindow::previewSelected()
{
    const int row = selectedRow();
    if (row < 0 || !m_ports.buildReport)
        return;
    // The builder receives the whole row map. On failure a warning is shown and m_report is left
    // as it was.
    const Result<RenderedReport> report = m_ports.buildReport(m_rows.at(row));
    if (!report) {
        m_ports.prompt->warn(kCaption, report.error());
        return;
    }
    m_report = report.value();
    // A new report starts at its first page. m_scale is kept, so the zoom level carries from case
    // to case.
    m_pageIndex = 0;
    showPage();
}

void CaseHistoryWindow::showPage()
{
    if (m_report.pages.isEmpty()) {
        m_page->clear();
        return;
    }
    // The resolution is 96 times the scale, so at 1.25 pages render at 120 dpi. The label takes
    // the image size, which sets how far the scroll area scrolls.
    const QImage image = ReportPainter::pageImage(m_report, m_pageIndex, kPreviewDpi * m_scale);
    m_page->setPixmap(QPixmap::fromImage(image));
    m_page->resize(image.size());
}

void CaseHistoryWindow::zoom(double factor)
{
    // Clamped to 0.2–5.0: zooming in from 4.5 gives 5.0, not 5.625.
    m_scale = qBound(0.2, m_scale * factor, 5.0);
    showPage();
}

Result<QStringList> CaseHistoryWindow::exportPreview(CaseReportExport::Format format, const QString &path)
{
    // Builds a preview from the selected row when none is shown, then writes to `path` without
    // asking for a file name.
    if (!hasPreview())
        previewSelected();
    if (!hasPreview())
        return Result<QStringList>::failure(QStringLiteral("没有可导出的报告"));
    return CaseReportExport::write(m_report, format, path);
}

void CaseHistoryWindow::exportWith(CaseReportExport::Format format, const QString &caption)
{
    if (!hasPreview())
        previewSelected();
    if (!hasPreview() || !m_ports.saveFileName)
        return;
    const int row = selectedRow();
    // The suggested name is the case number plus the format's suffix, or "report" when no row is
    // selected.
    const QString suggested =
        (row >= 0 ? m_rows.at(row).value(QStringLiteral("csid")).toString() : QStringLiteral("report")) +
        QLatin1Char('.') + CaseReportExport::suffix(format);
    const QString path = m_ports.saveFileName(caption, CaseReportExport::filter(format), suggested);
    if (path.isEmpty())
        return;
    // When Word output goes to .docx and no office program is found, the user is told first. The
    // write still goes ahead.
    if (format == CaseReportExport::Format::Word && path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) &&
        CaseReportExport::officeProgram().isEmpty())
        m_ports.prompt->inform(caption, CaseReportExport::noOfficeText());
    const Result<QStringList> written = CaseReportExport::write(m_report, format, path);
    if (!written) {
        appLog(kCaption, caption + QStringLiteral(": ") + written.error());
        m_ports.prompt->warn(caption, written.error());
    }
}

CaseHistoryWindow::~CaseHistoryWindow()
{
    // The runner is a child of this window. Cancelling and waiting here stops and joins its worker
    // before the children are deleted.
    m_job->cancelAndWait();
}

void CaseHistoryWindow::closeEvent(QCloseEvent *event)
{
    // Closing during a copy cancels it and drops m_copyDone. The log line, the buffer question and
    // accept then never run for that copy.
    if (m_job->isRunning()) {
        appLog(kCaption, QStringLiteral("引用图像 cancelled: the window was closed"));
        m_job->cancelAndWait();
        m_copyDone = {};
    }
    QDialog::closeEvent(event);
}

bool CaseHistoryWindow::isCopying() const
{
    return m_job->isRunning();
}

void CaseHistoryWindow::quoteSelected()
{
    const int row = selectedRow();
    // A second quote while the pictures of the first still copy is dropped.
    if (row < 0 || m_job->isRunning())
        return;
    const QVariantMap &r = m_rows.at(row);
    // Findings come from jinchasuojian and the conclusion from jianchajielun, exactly as the row
    // stores them.
    if (m_ports.quoteReport)
        m_ports.quoteReport(r.value(QStringLiteral("jinchasuojian")).toString(),
                            r.value(QStringLiteral("jianchajielun")).toString());
    if (!m_copyImages->isChecked()) {
        // Without the picture copy the window closes at once.
        accept();
        return;
    }
    // The whole folder under its own names; what the buffer holds stays. The
    // folder may lie on a share: it is read on the worker.
    const QString folder = folderOf(r);
    // The count or error passes from the worker to m_copyDone through this shared Result, which is
    // read only once finished arrives.
    const auto copied = std::make_shared<Result<int>>(0);
    // The worker lambda captures only the buffer, the folder and the result, and nothing of the
    // window. Its cancel check lets cancelAndWait stop the copy.
    m_job->start([copied, buffer = PictureBuffer(m_ports.bufferFolder), folder](FileJobControl &control) {
        *copied = buffer.addCaseFolder(folder, [&control] { return control.cancelled(); });
    });
    // This runs on finished. It logs the count or error, offers to show the buffer, then closes
    // the window.
    m_copyDone = [this, copied, folder] {
        appLog(kCaption,
               QStringLiteral("引用图像 %1 -> %2: %3")
                   .arg(folder, m_ports.bufferFolder, *copied ? QString::number(copied->value()) : copied->error()));
        if (m_ports.prompt->askYesNo(kCaption, bufferQuestion(), true) && m_ports.showBuffer)
            m_ports.showBuffer();
        accept();
    };
}

void CaseHistoryWindow::saveImageToBuffer()
{
    const QString file = selectedImage();
    if (file.isEmpty())
        return;
    // A name of the millisecond, taken exclusively: two quick saves keep both.
    const Result<QString> saved = copyToBuffer(file, m_ports.bufferFolder, QDateTime::currentDateTime());
    if (!saved) {
        appLog(kCaption, saved.error());
        m_ports.prompt->warn(kCaption, QStringLiteral("无法写入文件 ") + saved.error());
        return;
    }
    // Only reached once copyToBuffer has returned a result without error.
    m_ports.prompt->inform(kCaption, savedToBufferText());
}

void CaseHistoryWindow::viewInPacs()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The warning says only http and https are allowed. The log also records the base that was
    // refused.
    const QUrl url = pacsUrl(m_ports.pacsBase, m_rows.at(row).value(QStringLiteral("csid")).toString());
    if (!url.isValid()) {
        appLog(kCaption, QStringLiteral("PACS address refused: %1").arg(m_ports.pacsBase));
        m_ports.prompt->warn(kCaption, QStringLiteral("没有设置可用的PACS查看地址(只允许 http 或 https 地址)。"));
        return;
    }
    // A missing openUrl port is reported the same way as an open that failed.
    if (!m_ports.openUrl || !m_ports.openUrl(url))
        m_ports.prompt->warn(kCaption, QStringLiteral("无法打开 ") + url.toString());
}

} // namespace usws

/*
 * Keeps one PrintBoxWidget per box of a PrintBoxSet and sends every edit through that set. Widget
 * drops, the strip's sender, the context menu and the report panel buttons all call m_boxes, whose
 * changed signal repaints the matching widget, and each successful edit calls modified() so the
 * shell marks the case unsaved. onCreate must run first, since it stores m_shell and builds the
 * widgets, menu and panel that later methods use; onFirstShow then hooks up the strip and follows
 * the case. The same widgets move between the patient page's hosts and the report panel's slots as
 * the report page is toggled.
 */
#include "PrintBoxesModule.h"

#include "PrintBoxWidget.h"
#include "capture/still/ui/CapturedStrip.h"
#include "cases/CaseSession.h"
#include "cases/ui/CasesModule.h"
#include "core/AppLog.h"
#include "core/ConfigStore.h"
#include "output/OutputSettings.h"
#include "shell/NewPatientPage.h"
#include "shell/UserPrompt.h"
#include "shell/WorkstationContext.h"
#include "shell/WorkstationShell.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace usws {

// m_boxes has this module as its QObject parent, so it is deleted with the module; the widgets and
// menu are only made later, in onCreate.
PrintBoxesModule::PrintBoxesModule(CasesModule &cases, StripProvider strip)
    : m_cases(cases)
    , m_strip(std::move(strip))
    , m_boxes(new PrintBoxSet(this))
{}

PrintBoxesModule::~PrintBoxesModule() = default;

PrintBoxWidget *PrintBoxesModule::boxWidget(int box) const
{
    // Boxes are numbered from 1 and m_widgets from 0, so box 3 is index 2; QList::value gives
    // nullptr for a number with no widget, such as 0.
    return m_widgets.value(box - 1);
}

void PrintBoxesModule::onCreate(WorkstationShell &shell)
{
    // m_shell must be set before buildMenu and buildReportPanel, which both read it.
    m_shell = &shell;
    for (int box = 1; box <= PrintBoxSet::Count; ++box) {
        // Widgets are made without a parent here; place() gives each one a host.
        auto *w = new PrintBoxWidget(box);
        m_widgets << w;
        connect(w, &PrintBoxWidget::clicked, this, &PrintBoxesModule::selectBox);
        // Both this and the context-menu request record the box, so the menu's clear acts on the
        // box last right-clicked even when another box is selected.
        connect(w, &PrintBoxWidget::rightPressed, this, [this](int b) { m_rightClicked = b; });
        connect(w, &PrintBoxWidget::stillDropped, this, [this](int b, const QString &path) {
            // The picture does not go to the widget directly; it arrives through
            // PrintBoxSet::changed once loadFile has stored it.
            const Status loaded = m_boxes->loadFile(b, path);
            if (!loaded)
                warn(loaded.error());
            else
                modified();
        });
        connect(w, &PrintBoxWidget::boxDropped, this, [this](int from, int to) {
            // Dropping a box onto itself changes nothing, so it returns before modified() could
            // mark the case unsaved.
            if (from == to)
                return;
            m_boxes->move(from, to);
            modified();
        });
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &at) {
            m_rightClicked = w->box();
            // The auto-cut tick is refreshed from the stored settings at each popup; if it
            // differs, its toggled handler writes back the value just read.
            m_autoCut->setChecked(OutputSettings::read(*m_shell->context().params).autoCut);
            m_menu->popup(w->mapToGlobal(at));
        });
    }
    // Every load, move or clear in m_boxes repaints the widget of the box it reports.
    connect(m_boxes, &PrintBoxSet::changed, this,
            [this](int box) { boxWidget(box)->setPicture(m_boxes->picture(box)); });
    buildMenu();
    buildReportPanel();
    // The boxes start with box 1 selected and sitting on the patient page; each later report-page
    // toggle calls place again.
    selectBox(1);
    place(false);
    connect(&shell.events(), &ShellEvents::reportPageToggled, this, &PrintBoxesModule::place);
}

void PrintBoxesModule::onFirstShow(WorkstationShell &)
{
    // The strip comes from the provider and may be absent, and then no sender is installed.
    if (CapturedStrip *strip = m_strip ? m_strip() : nullptr) {
        // The returned bool tells the strip whether the box took the picture: false when read-only
        // or when loading fails.
        strip->setPrintBoxSender([this](int box, const QString &path) {
            if (m_readOnly)
                return false;
            const Status loaded = m_boxes->loadFile(box, path);
            if (!loaded) {
                warn(loaded.error());
                return false;
            }
            modified();
            return true;
        });
    }
    // After this first call, followCase also runs on each roomCasesChanged of the session.
    followCase();
}

void PrintBoxesModule::buildMenu()
{
    // The menu hangs off the shell's dialog parent rather than a box widget, so moving the widgets
    // between hosts leaves it alone.
    m_menu = new QMenu(m_shell->dialogParent());
    m_menu->setObjectName(QStringLiteral("Pop_PrintImg"));
    m_menu->addAction(QStringLiteral("清除"), this, [this] {
        if (m_readOnly)
            return;
        // Clears the box last right-clicked, not the selected one.
        m_boxes->clear(m_rightClicked);
        modified();
    });
    QAction *cut = m_menu->addAction(QStringLiteral("裁剪"));
    m_autoCut = m_menu->addAction(QStringLiteral("拖入时自动裁剪"));
    m_autoCut->setCheckable(true);
    connect(m_autoCut, &QAction::toggled, this, [this](bool on) {
        const Status s = OutputSettings::storeFlag(*m_shell->context().params, outputkeys::AutoCut, on);
        // A failed store is only logged; the tick stays as the user toggled it.
        if (!s)
            appLog(QStringLiteral("PrintBoxes"), s.error());
    });
    QAction *directCut = m_menu->addAction(QStringLiteral("直接裁剪图像"));
    // Cropping belongs to the image windows, which are not part of this program yet.
    for (QAction *a : {cut, directCut}) {
        // Nothing connects the triggered signals of these two actions; they stay disabled with a
        // tooltip.
        a->setEnabled(false);
        a->setToolTip(QStringLiteral("裁剪窗口尚未提供"));
    }
}

void PrintBoxesModule::buildReportPanel()
{
    QWidget *page = m_shell->reportPage();
    // Without a report page that has a layout, m_reportPanel stays null: the boxes then always
    // stay on the patient page and setReadOnly skips the panel buttons.
    if (!page || !page->layout())
        return;
    m_reportPanel = new QGroupBox(QStringLiteral("其它"), page);
    m_reportPanel->setObjectName(QStringLiteral("PrintBoxReportPanel"));
    auto *outer = new QVBoxLayout(m_reportPanel);
    auto *row = new QHBoxLayout;
    for (int box = 1; box <= PrintBoxSet::Count; ++box) {
        // One empty group box per picture box; place() puts the widget of box i+1 into
        // m_reportSlots[i].
        auto *slot = new QGroupBox(QStringLiteral("图片[ %1 ]").arg(box), m_reportPanel);
        slot->setLayout(new QVBoxLayout);
        slot->setMinimumSize(120, 100);
        row->addWidget(slot);
        m_reportSlots << slot;
    }
    outer->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, m_reportPanel);
        // The accessible name is what setReadOnly checks to keep the processing button disabled.
        b->setAccessibleName(caption);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *process = button(QStringLiteral("处理图片"));
    process->setEnabled(false);
    process->setToolTip(QStringLiteral("图像处理窗口尚未提供"));
    connect(button(QStringLiteral("删除图片")), &QPushButton::clicked, this, &PrintBoxesModule::deleteSelected);
    connect(button(QStringLiteral("导出图片")), &QPushButton::clicked, this, [this] {
        // An empty selected box opens no dialog at all.
        if (m_boxes->isEmpty(m_selected))
            return;
        const QString name =
            QFileDialog::getSaveFileName(m_shell->dialogParent(), QString(), QString(), QStringLiteral("*.jpg"));
        if (name.isEmpty())
            return;
        const Status s = exportSelected(name);
        if (!s)
            warn(s.error());
    });
    connect(button(QStringLiteral("导入图片")), &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getOpenFileName(m_shell->dialogParent(), QStringLiteral("导入图片"), QString(),
                                         QStringLiteral("jpg (*.jpg);;jpeg (*.jpeg);;bmp (*.bmp)"));
        if (name.isEmpty())
            return;
        const Status s = importIntoSelected(name);
        if (!s)
            warn(s.error());
    });
    buttons->addStretch();
    outer->addLayout(buttons);
    page->layout()->addWidget(m_reportPanel);
    m_reportPanel->hide();
}

void PrintBoxesModule::place(bool onReportPage)
{
    NewPatientPage *patientPage = m_shell->newPatientPage();
    for (int i = 0; i < m_widgets.size(); ++i) {
        // Report slots are used only when the panel exists; otherwise the host is the patient
        // page's printBox(i), and a missing host leaves that widget where it was.
        QWidget *host =
            onReportPage && m_reportPanel ? m_reportSlots.value(i) : (patientPage ? patientPage->printBox(i) : nullptr);
        if (!host)
            continue;
        // A host without a layout gets a margin-free vertical one, so the widget fills it.
        if (!host->layout()) {
            auto *layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        // Reparenting takes the widget out of its former host, and show() is needed because
        // setParent hides a widget.
        m_widgets[i]->setParent(host);
        host->layout()->addWidget(m_widgets[i]);
        m_widgets[i]->show();
    }
    if (m_reportPanel)
        m_reportPanel->setVisible(onReportPage);
}

void PrintBoxesModule::selectBox(int box)
{
    // Numbers outside 1..Count leave the selection unchanged.
    if (box < 1 || box > PrintBoxSet::Count)
        return;
    m_selected = box;
    for (PrintBoxWidget *w : m_widgets)
        w->setSelected(w->box() == box);
}

void PrintBoxesModule::deleteSelected()
{
    // With nothing to clear, modified() is not called and the case keeps its saved state.
    if (m_readOnly || m_boxes->isEmpty(m_selected))
        return;
    m_boxes->clear(m_selected);
    modified();
}

Status PrintBoxesModule::exportSelected(const QString &fileName)
{
    if (m_boxes->isEmpty(m_selected))
        return Status::failure(QStringLiteral("图片盒为空"));
    // ".jpg" is added only when the name lacks it.
    QString target = fileName;
    // "scan.JPG" is kept as given, "scan" becomes "scan.jpg" and "scan.jpeg" becomes
    // "scan.jpeg.jpg".
    if (!target.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        target += QStringLiteral(".jpg");
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves an earlier file as it was.
    QSaveFile file(target);
    QImageWriter writer(&file, "jpg");
    writer.setQuality(90);
    if (!file.open(QIODevice::WriteOnly) || !writer.write(m_boxes->picture(m_selected)) || !file.commit())
        return Status::failure(QStringLiteral("无法保存: ") + target);
    return {};
}

Status PrintBoxesModule::importIntoSelected(const QString &fileName)
{
    // Unlike the other panel commands, this reports read-only as an error, which the import button
    // passes to warn().
    if (m_readOnly)
        return Status::failure(QStringLiteral("报告已打印，图片不能修改"));
    const Status loaded = m_boxes->loadFile(m_selected, fileName);
    if (loaded)
        modified();
    return loaded;
}

void PrintBoxesModule::followCase()
{
    CaseSession *session = m_cases.session();
    if (!session)
        return;
    // The connection is made once, even though followCase runs again from the very signal it
    // connects.
    if (!m_sessionConnected) {
        m_sessionConnected = true;
        connect(session, &CaseSession::roomCasesChanged, this, &PrintBoxesModule::followCase);
    }
    // Same case as last time: the boxes keep their edits.
    if (session->CurrentCaseId == m_caseId)
        return;
    m_caseId = session->CurrentCaseId;
    m_boxes->clearAll();
    // Marking the emptied set as saved keeps a case switch from counting as a change; an id of 0
    // or below, such as the initial -1, leaves the boxes empty.
    m_boxes->markSaved();
    if (m_caseId <= 0)
        return;
    const Result<QString> folder = session->currentCaseFolder();
    // A failed or empty folder lookup leaves the boxes empty.
    if (folder && !folder.value().isEmpty())
        m_boxes->load(folder.value());
}

PrintPicturePort PrintBoxesModule::picturePort()
{
    PrintPicturePort port;
    port.boxes = [this] {
        QList<PrintPictureBox> out;
        for (int box = 1; box <= PrintBoxSet::Count; ++box) {
            PrintPictureBox b;
            b.filled = !m_boxes->isEmpty(box);
            b.changed = m_boxes->isChanged(box);
            // JPEG bytes are made only for a box that is both filled and changed, so unchanged
            // pictures are not encoded again.
            if (b.filled && b.changed)
                b.jpeg = m_boxes->jpeg(box);
            out << b;
        }
        return out;
    };
    port.load = [this](const QString &folder) {
        // The form loads the case: the boxes follow it now rather than at
        // the next change of the room's cases.
        CaseSession *session = m_cases.session();
        // Recording the id here keeps the next followCase from clearing what this load has just
        // read.
        m_caseId = session ? session->CurrentCaseId : -1;
        m_boxes->clearAll();
        if (!folder.isEmpty())
            m_boxes->load(folder);
        // markSaved comes after load, so the pictures just read count as unchanged.
        m_boxes->markSaved();
    };
    port.markSaved = [this] { m_boxes->markSaved(); };
    port.setReadOnly = [this](bool readOnly) { setReadOnly(readOnly); };
    return port;
}

void PrintBoxesModule::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Disabling the widgets also stops their clicks and drops; the processing button stays
    // disabled either way.
    for (PrintBoxWidget *w : m_widgets)
        w->setEnabled(!readOnly);
    if (m_reportPanel)
        for (QPushButton *b : m_reportPanel->findChildren<QPushButton *>())
            b->setEnabled(!readOnly && b->accessibleName() != QStringLiteral("处理图片"));
}

void PrintBoxesModule::modified()
{
    // Before onCreate there is no shell, so nothing is marked.
    if (m_shell)
        m_shell->setCaseSaved(false);
}

void PrintBoxesModule::warn(const QString &text)
{
    // Each warning is logged as well as shown to the user.
    appLog(QStringLiteral("打印图片"), text);
    if (m_shell)
        m_shell->prompt().warn(QStringLiteral("打印图片"), text);
}

} // namespace usws

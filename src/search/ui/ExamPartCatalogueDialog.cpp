/*
 * Edits the exam-part catalogue through a grid and a form. refresh reloads every part from
 * ExamPartCatalogue into m_parts, the grid and the class list; clicking a row copies that part
 * into the fields and remembers its zid. Add, change and delete build or name a part from the
 * fields, call the catalogue at once, and refresh only on success. Every Status passes through
 * show, which tells input messages from database failures; "保存" and "返回" only close the dialog.
 */
#include "ExamPartCatalogueDialog.h"

#include "core/AppLog.h"
#include "search/ExamPartConfirmation.h"
#include "shell/UserPrompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace usws {

namespace {

// The caption serves as object name and accessible name; a tooltip is set only when a hint is
// given.
QPushButton *button(const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption);
    b->setObjectName(caption);
    b->setAccessibleName(caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QLineEdit *field(const QString &name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setAccessibleName(name);
    return e;
}

} // namespace

// The order matches the cells written by refresh; column 4 (DefaultMod) is hidden below.
QStringList ExamPartCatalogueDialog::columnTitles()
{
    return {QStringLiteral("zid"),        QStringLiteral("脏器"),     QStringLiteral("费用"),    QStringLiteral("代码"),
            QStringLiteral("DefaultMod"), QStringLiteral("显示顺序"), QStringLiteral("分类名称")};
}

ExamPartCatalogueDialog::ExamPartCatalogueDialog(ExamPartCatalogue &catalogue, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_catalogue(catalogue)
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("ExamPartCatalogueDialog"));
    setWindowTitle(caption());
    auto *v = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("批量修改检查部位"));
    auto *gv = new QVBoxLayout(group);
    m_grid = new QTableWidget(0, int(columnTitles().size()));
    m_grid->setObjectName(QStringLiteral("PartGrid"));
    m_grid->setHorizontalHeaderLabels(columnTitles());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnHidden(4, true);
    // Widths in characters, as the catalogue was always shown.
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const auto &[column, chars] :
         {std::pair{0, 2}, std::pair{1, 18}, std::pair{2, 8}, std::pair{3, 5}, std::pair{5, 5}, std::pair{6, 12}})
        m_grid->setColumnWidth(column, (chars + 2) * ch);
    // Cells cannot be edited, so a click only loads the row into the form.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { chooseRow(row); });
    gv->addWidget(m_grid);
    auto *form = new QFormLayout;
    m_name = field(QStringLiteral("部位名称"));
    m_fee = field(QStringLiteral("费用"));
    m_template = field(QStringLiteral("关联模板名称"));
    // Filled from the chosen part's defaultMod through the catalogue, never typed.
    m_template->setReadOnly(true);
    m_code = field(QStringLiteral("代码"));
    m_order = field(QStringLiteral("顺序"));
    // Only digits from 0 to 99999 are accepted; empty text later reads as 0.
    m_order->setValidator(new QIntValidator(0, 99999, m_order));
    m_class = new QComboBox;
    m_class->setEditable(true);
    m_class->setObjectName(QStringLiteral("分类名称"));
    m_class->setAccessibleName(QStringLiteral("分类名称"));
    form->addRow(QStringLiteral("部位名称"), m_name);
    form->addRow(QStringLiteral("费用"), m_fee);
    form->addRow(QStringLiteral("关联模板名称"), m_template);
    form->addRow(QStringLiteral("代码"), m_code);
    form->addRow(QStringLiteral("顺序"), m_order);
    form->addRow(QStringLiteral("分类名称"), m_class);
    gv->addLayout(form);
    v->addWidget(group, 1);
    auto *h = new QHBoxLayout;
    QPushButton *add = button(QStringLiteral("增加"), QStringLiteral("增加"));
    QPushButton *change = button(QStringLiteral("修改"), QStringLiteral("修改"));
    QPushButton *remove = button(QStringLiteral("删除"), QStringLiteral("删除"));
    QPushButton *save = button(QStringLiteral("保存"));
    QPushButton *back = button(QStringLiteral("返回"));
    connect(add, &QPushButton::clicked, this, [this] { addPart(); });
    connect(change, &QPushButton::clicked, this, [this] { updatePart(); });
    connect(remove, &QPushButton::clicked, this, [this] { deletePart(); });
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton *b : {add, change, remove})
        h->addWidget(b);
    h->addStretch();
    h->addWidget(save);
    h->addWidget(back);
    v->addLayout(h);
    resize(620, 520);
    // Fills the grid and class list before the dialog is first shown.
    refresh();
}

void ExamPartCatalogueDialog::show(const Status &s)
{
    // Success shows nothing.
    if (s)
        return;
    const QString e = s.error();
    // Known input messages are matched by exact text and shown without a log line.
    if (e == ExamPartCatalogue::emptyPartNameText() || e == ExamPartCatalogue::partExistsText() ||
        e == ExamPartCatalogue::noPartChosenText() || e == ExamPartConfirmation::badFeeText()) {
        m_prompt.warn(caption(), e);
        return;
    }
    // Any other error is logged and shown as a database failure.
    appLog(caption(), e);
    m_prompt.warn(caption(), QStringLiteral("数据库操作失败：\n") + e);
}

void ExamPartCatalogueDialog::refresh()
{
    const Result<QList<ExamPart>> parts = m_catalogue.parts();
    if (!parts) {
        show(Status::failure(parts.error()));
        return;
    }
    m_parts = parts.value();
    // Setting the row count first lets setItem replace every cell of rows kept from an earlier
    // refresh.
    m_grid->setRowCount(int(m_parts.size()));
    for (int r = 0; r < m_parts.size(); ++r) {
        const ExamPart &p = m_parts[r];
        const QStringList cells{
            QString::number(p.zid),          p.name,     ExamPartConfirmation::moneyText(p.fee), p.icode, p.defaultMod,
            QString::number(p.displayIndex), p.className};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    const Result<QStringList> classes = m_catalogue.classNames();
    // The typed class text survives the rebuild; the catalogue's all-classes entry is left out of
    // the choices.
    const QString keep = m_class->currentText();
    m_class->clear();
    if (classes)
        for (const QString &c : classes.value())
            if (c != ExamPartCatalogue::allClassesText())
                m_class->addItem(c);
    m_class->setCurrentText(keep);
}

void ExamPartCatalogueDialog::chooseRow(int row)
{
    // Rows outside m_parts are ignored, leaving the form and m_zid unchanged.
    if (row < 0 || row >= m_parts.size())
        return;
    const ExamPart &p = m_parts[row];
    m_zid = p.zid;
    m_name->setText(p.name);
    m_fee->setText(ExamPartConfirmation::moneyText(p.fee));
    m_code->setText(p.icode);
    m_order->setText(QString::number(p.displayIndex));
    m_class->setCurrentText(p.className);
    const Result<QString> name = m_catalogue.templateName(p.defaultMod);
    // A failed template lookup empties the field without a warning.
    m_template->setText(name ? name.value() : QString());
}

Result<ExamPart> ExamPartCatalogueDialog::partFromFields()
{
    // A fee that does not parse stops here, before any other field is read.
    const Result<double> fee = ExamPartConfirmation::parseMoney(m_fee->text());
    if (!fee)
        return Result<ExamPart>::failure(fee.error());
    ExamPart p;
    // The zid is the last chosen row's, so "修改" targets that part.
    p.zid = m_zid;
    p.name = m_name->text();
    p.fee = fee.value();
    p.icode = m_code->text();
    p.displayIndex = m_order->text().toInt();
    p.className = m_class->currentText();
    return p;
}

void ExamPartCatalogueDialog::addPart()
{
    const Result<ExamPart> p = partFromFields();
    // A parse error goes through show like a catalogue error, and no refresh follows.
    const Status s = p ? m_catalogue.addPart(p.value()) : Status::failure(p.error());
    show(s);
    if (s)
        refresh();
}

void ExamPartCatalogueDialog::updatePart()
{
    const Result<ExamPart> p = partFromFields();
    const Status s = p ? m_catalogue.updatePart(p.value()) : Status::failure(p.error());
    show(s);
    if (s)
        refresh();
}

void ExamPartCatalogueDialog::deletePart()
{
    // A zid of zero or less counts as no part chosen.
    if (m_zid <= 0) {
        show(Status::failure(ExamPartCatalogue::noPartChosenText()));
        return;
    }
    // Parts are shared by every station and named by old cases: ask first.
    if (!m_prompt.askYesNo(caption(), QStringLiteral("确实要删除部位“%1”吗?").arg(m_name->text()), false))
        return;
    const Status s = m_catalogue.deletePart(m_zid);
    show(s);
    if (s) {
        // Clearing the zid makes a second delete refuse until another row is chosen; the fields
        // keep their text.
        m_zid = 0;
        refresh();
    }
}

} // namespace usws

/*
 * Builds a form with one row per property and shows the band or object passed to showItem, with
 * fill() hiding the rows that do not apply and loading the values of the rest. Each field's signal
 * leads to one of the apply methods. Each apply method writes its group of fields back through the
 * document's editObject or editBand and emits edited() only when that call reports a change.
 * m_filling stays set while fill() loads values, so the signals raised by loading do not write
 * back. commitTyping pushes name and content text that is still being typed.
 */
#include "TemplatePropertyPanel.h"

#include "output/designer/TemplateChecker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace usws {

namespace {

// The order of each array matches the items of its combo box, so a combo index is also an index
// into the array; for example "居中" at index 1 of the horizontal box is HAlign::Center.
const HAlign HAligns[] = {HAlign::Left, HAlign::Center, HAlign::Right, HAlign::Justify};
const VAlign VAligns[] = {VAlign::Top, VAlign::Center, VAlign::Bottom};
const PictureFit Fits[] = {PictureFit::KeepAspect, PictureFit::Stretch, PictureFit::Center, PictureFit::Width,
                           PictureFit::None};

// Returns the position of `value`, or 0 when it is absent, so an unknown value shows the first
// choice instead of an empty selection.
template <typename T, size_t N> int indexOf(const T (&values)[N], T value)
{
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value)
            return int(i);
    return 0;
}

} // namespace

TemplatePropertyPanel::TemplatePropertyPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TemplateProperties"));
    m_layout = new QFormLayout(this);
    m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_name = new QComboBox(this);
    // The name box is editable with NoInsert, so typed names stay in the edit field and are not
    // added to the list; the two connections below apply either a typed name or a picked entry.
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    addRow(QStringLiteral("名称"), m_name);
    connect(m_name->lineEdit(), &QLineEdit::editingFinished, this, &TemplatePropertyPanel::applyName);
    connect(m_name, &QComboBox::activated, this, &TemplatePropertyPanel::applyName);

    // The four boxes show millimetres; the document's units are converted by rectMm and setRectMm
    // on the way in and out.
    m_left = millimetres(QStringLiteral("左(mm)"));
    m_top = millimetres(QStringLiteral("上(mm)"));
    m_width = millimetres(QStringLiteral("宽(mm)"));
    m_height = millimetres(QStringLiteral("高(mm)"));

    m_family = new QComboBox(this);
    m_family->setEditable(true);
    m_family->setInsertPolicy(QComboBox::NoInsert);
    // The installed families are offered, but the box is editable, so a family that is not listed
    // can still be typed.
    m_family->addItems(QFontDatabase::families());
    addRow(QStringLiteral("字体"), m_family);
    connect(m_family->lineEdit(), &QLineEdit::editingFinished, this, &TemplatePropertyPanel::applyFont);
    connect(m_family, &QComboBox::activated, this, &TemplatePropertyPanel::applyFont);
    m_size = new QDoubleSpinBox(this);
    m_size->setRange(1, 400);
    m_size->setDecimals(1);
    m_size->setSuffix(QStringLiteral(" pt"));
    // Without keyboard tracking, valueChanged comes only when typing is finished or the arrows are
    // used, so each keystroke does not become its own edit.
    m_size->setKeyboardTracking(false);
    addRow(QStringLiteral("字号"), m_size);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, &TemplatePropertyPanel::applyFont);
    auto *styles = new QWidget(this);
    auto *styleRow = new QHBoxLayout(styles);
    styleRow->setContentsMargins(0, 0, 0, 0);
    m_bold = new QCheckBox(QStringLiteral("粗体"), styles);
    m_italic = new QCheckBox(QStringLiteral("斜体"), styles);
    m_underline = new QCheckBox(QStringLiteral("下划线"), styles);
    // addRow names only the container row, so each style box gets its own accessible name for
    // field() to find.
    for (QCheckBox *box : {m_bold, m_italic, m_underline}) {
        box->setAccessibleName(box->text());
        styleRow->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TemplatePropertyPanel::applyFont);
    }
    addRow(QStringLiteral("字形"), styles);

    // The captions must stay in the order of HAligns, VAligns and Fits above.
    m_hAlign = choice(QStringLiteral("水平对齐"), {QStringLiteral("左对齐"), QStringLiteral("居中"),
                                                   QStringLiteral("右对齐"), QStringLiteral("两端对齐")});
    m_vAlign =
        choice(QStringLiteral("垂直对齐"), {QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    auto *frames = new QWidget(this);
    auto *frameRow = new QHBoxLayout(frames);
    frameRow->setContentsMargins(0, 0, 0, 0);
    const QString sides[] = {QStringLiteral("左框"), QStringLiteral("上框"), QStringLiteral("右框"),
                             QStringLiteral("下框")};
    // The side order fixes which element of the object's frame[] each box edits; fill() and
    // applyLayout() use the same index i.
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(sides[i], frames);
        m_frame[i]->setAccessibleName(sides[i]);
        frameRow->addWidget(m_frame[i]);
        connect(m_frame[i], &QCheckBox::toggled, this, &TemplatePropertyPanel::applyLayout);
    }
    addRow(QStringLiteral("边框"), frames);
    m_fit =
        choice(QStringLiteral("图片适应"), {QStringLiteral("保持比例"), QStringLiteral("拉伸"), QStringLiteral("居中"),
                                            QStringLiteral("按宽度"), QStringLiteral("原始大小")});
    // Tick rows have no label; their caption is the box text and also its accessible name.
    m_visible = tick(QStringLiteral("显示"));
    m_stretch = tick(QStringLiteral("随内容伸展"));
    m_split = tick(QStringLiteral("可跨页"));

    m_content = new QLineEdit(this);
    addRow(QStringLiteral("内容"), m_content);
    connect(m_content, &QLineEdit::editingFinished, this, &TemplatePropertyPanel::applyContent);
    m_fallback = new QLineEdit(this);
    addRow(QStringLiteral("内容为空时"), m_fallback);
    connect(m_fallback, &QLineEdit::editingFinished, this, &TemplatePropertyPanel::applyContent);
    m_fields = new QComboBox(this);
    // Index 0 is a prompt that insertField ignores; each real entry shows "db." plus the column
    // and keeps the bare column name as item data.
    m_fields->addItem(QStringLiteral("(选择字段插入内容)"));
    for (const QString &column : TemplateChecker::patientColumns())
        m_fields->addItem(QStringLiteral("db.") + column, column);
    addRow(QStringLiteral("插入字段"), m_fields);
    connect(m_fields, &QComboBox::activated, this, &TemplatePropertyPanel::insertField);
    // Starting with no document hides every row until an item is shown.
    showItem(nullptr, {});
}

// The caption becomes the accessible and object name, which is what field() searches for.
void TemplatePropertyPanel::addRow(const QString &caption, QWidget *field)
{
    field->setAccessibleName(caption);
    field->setObjectName(caption);
    m_layout->addRow(caption, field);
}

void TemplatePropertyPanel::setRowShown(QWidget *field, bool shown)
{
    m_layout->setRowVisible(field, shown);
}

// Returns the first child whose accessible name equals the caption, or null when no child matches.
QWidget *TemplatePropertyPanel::field(const QString &caption) const
{
    for (QWidget *w : findChildren<QWidget *>())
        if (w->accessibleName() == caption)
            return w;
    return nullptr;
}

// activated fires only on a user choice, not on the setCurrentIndex calls in fill(), so loading
// never writes the layout back.
QComboBox *TemplatePropertyPanel::choice(const QString &caption, const QStringList &items)
{
    auto *box = new QComboBox(this);
    box->addItems(items);
    addRow(caption, box);
    connect(box, &QComboBox::activated, this, &TemplatePropertyPanel::applyLayout);
    return box;
}

QDoubleSpinBox *TemplatePropertyPanel::millimetres(const QString &caption)
{
    auto *spin = new QDoubleSpinBox(this);
    // Negative values are allowed down to -1000 mm; the steps are 0.5 mm, shown to one decimal.
    spin->setRange(-1000, 1000);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setKeyboardTracking(false);
    addRow(caption, spin);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &TemplatePropertyPanel::applyGeometry);
    return spin;
}

QCheckBox *TemplatePropertyPanel::tick(const QString &caption)
{
    // toggled also fires on setChecked from fill(), which is why the apply methods check
    // m_filling.
    auto *box = new QCheckBox(caption, this);
    m_layout->addRow(QString(), box);
    box->setAccessibleName(caption);
    connect(box, &QCheckBox::toggled, this, &TemplatePropertyPanel::applyLayout);
    return box;
}

void TemplatePropertyPanel::showItem(TemplateDocument *document, TemplateItem item)
{
    m_doc = document;
    m_item = item;
    fill();
}

void TemplatePropertyPanel::fill()
{
    m_filling = true;
    // Height and name apply to bands and objects; left, top and width apply to objects only. Font
    // and alignment apply to Text and Rich, and frames to every object kind but Line. Fit applies
    // to Picture, stretch and content to Text, Rich and Picture, the fallback to Rich, and split
    // to bands.
    const ReportObject *o = m_doc ? m_doc->object(m_item) : nullptr;
    const ReportBand *b = m_doc && m_item.isBand() ? m_doc->band(m_item) : nullptr;
    const bool any = o || b;
    const bool textual = o && (o->kind == ObjectKind::Text || o->kind == ObjectKind::Rich);
    const bool framed = o && o->kind != ObjectKind::Line;
    setRowShown(m_name, any);
    for (QWidget *w : {static_cast<QWidget *>(m_left), static_cast<QWidget *>(m_top), static_cast<QWidget *>(m_width)})
        setRowShown(w, o != nullptr);
    setRowShown(m_height, any);
    for (QWidget *w : {static_cast<QWidget *>(m_family), static_cast<QWidget *>(m_size), m_bold->parentWidget(),
                       static_cast<QWidget *>(m_hAlign), static_cast<QWidget *>(m_vAlign)})
        setRowShown(w, textual);
    setRowShown(m_frame[0]->parentWidget(), framed);
    setRowShown(m_fit, o && o->kind == ObjectKind::Picture);
    setRowShown(m_visible, o != nullptr);
    setRowShown(m_stretch, textual || (o && o->kind == ObjectKind::Picture));
    setRowShown(m_split, b != nullptr);
    const bool hasContent = textual || (o && o->kind == ObjectKind::Picture);
    setRowShown(m_content, hasContent);
    setRowShown(m_fields, hasContent);
    setRowShown(m_fallback, o && o->kind == ObjectKind::Rich);

    // The name list is rebuilt each time. For an object it holds the contract names whose kind
    // fits the object's kind; for a band it stays empty and only the edit text is set.
    m_name->clear();
    if (o) {
        for (const TemplateChecker::ContractName &c : TemplateChecker::contractNames())
            if (TemplateChecker::fits(c.kind, o->kind))
                m_name->addItem(c.name);
        m_name->setEditText(o->name);
        const QRectF mm = TemplateDocument::rectMm(*o);
        m_left->setValue(mm.left());
        m_top->setValue(mm.top());
        m_width->setValue(mm.width());
        m_height->setValue(mm.height());
        m_family->setEditText(o->font.family);
        m_size->setValue(o->font.pointSize);
        m_bold->setChecked(o->font.bold);
        m_italic->setChecked(o->font.italic);
        m_underline->setChecked(o->font.underline);
        m_hAlign->setCurrentIndex(indexOf(HAligns, o->hAlign));
        m_vAlign->setCurrentIndex(indexOf(VAligns, o->vAlign));
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(o->frame[i]);
        m_fit->setCurrentIndex(indexOf(Fits, o->fit));
        m_visible->setChecked(o->visible);
        m_stretch->setChecked(o->stretch);
        // The one content field maps to `source` for Rich, to `fileExpr` for Picture and to
        // `content` for every other kind, as applyContent writes it back.
        m_content->setText(o->kind == ObjectKind::Rich      ? o->source
                           : o->kind == ObjectKind::Picture ? o->fileExpr
                                                            : o->content);
        m_fallback->setText(o->fallback);
    } else if (b) {
        m_name->setEditText(b->name);
        // Band height is stored in units and shown in millimetres.
        m_height->setValue(b->height / ReportUnits::PerMm);
        m_split->setChecked(b->allowSplit);
    }
    // Puts the insert box back on its prompt entry.
    m_fields->setCurrentIndex(0);
    m_filling = false;
}

void TemplatePropertyPanel::apply(const std::function<void(ReportObject &)> &change)
{
    // Nothing is written while the form is loading or when no document is shown.
    if (m_filling || !m_doc)
        return;
    if (m_doc->editObject(m_item, change))
        Q_EMIT edited();
}

void TemplatePropertyPanel::applyName()
{
    if (m_filling || !m_doc)
        return;
    // The name is trimmed, so surrounding blanks are never stored.
    const QString name = m_name->currentText().trimmed();
    bool changed = false;
    if (m_item.isBand())
        changed = m_doc->editBand(m_item, [&](ReportBand &b) { b.name = name; });
    else
        changed = m_doc->editObject(m_item, [&](ReportObject &o) { o.name = name; });
    if (changed)
        Q_EMIT edited();
}

void TemplatePropertyPanel::applyGeometry()
{
    if (m_filling || !m_doc)
        return;
    // For a band only the height box counts; the other geometry rows are hidden.
    if (m_item.isBand()) {
        const double height = m_height->value() * ReportUnits::PerMm;
        if (m_doc->editBand(m_item, [&](ReportBand &b) { b.height = height; }))
            Q_EMIT edited();
        return;
    }
    const QRectF mm(m_left->value(), m_top->value(), m_width->value(), m_height->value());
    // Unchanged fields keep their exact value: a box shown rounded to 0.1 mm
    // must not move because another field was edited.
    apply([&](ReportObject &o) {
        const QRectF old = TemplateDocument::rectMm(o);
        // Example: a stored left of 12.34 mm is shown as 12.3. When the width is edited, |12.3 −
        // 12.34| = 0.04 < 0.05, so 12.34 is kept instead of the rounded 12.3.
        auto pick = [](double shown, double exact) { return qAbs(shown - exact) < 0.05 ? exact : shown; };
        TemplateDocument::setRectMm(o, QRectF(pick(mm.left(), old.left()), pick(mm.top(), old.top()),
                                              pick(mm.width(), old.width()), pick(mm.height(), old.height())));
    });
}

void TemplatePropertyPanel::applyFont()
{
    // An empty family box leaves the object's family as it was; size and the three styles are
    // always written.
    const QString family = m_family->currentText().trimmed();
    apply([&](ReportObject &o) {
        if (!family.isEmpty())
            o.font.family = family;
        o.font.pointSize = m_size->value();
        o.font.bold = m_bold->isChecked();
        o.font.italic = m_italic->isChecked();
        o.font.underline = m_underline->isChecked();
    });
}

void TemplatePropertyPanel::applyLayout()
{
    // For a band this only writes allowSplit, guarded like apply() because apply() edits objects
    // only.
    if (m_item.isBand()) {
        if (!m_filling && m_doc && m_doc->editBand(m_item, [&](ReportBand &b) { b.allowSplit = m_split->isChecked(); }))
            Q_EMIT edited();
        return;
    }
    // For an object, one change writes every layout field from the form at once. The qBound calls
    // turn an index of -1 (no current item) into 0.
    apply([&](ReportObject &o) {
        o.hAlign = HAligns[qBound(0, m_hAlign->currentIndex(), 3)];
        o.vAlign = VAligns[qBound(0, m_vAlign->currentIndex(), 2)];
        for (int i = 0; i < 4; ++i)
            o.frame[i] = m_frame[i]->isChecked();
        o.fit = Fits[qBound(0, m_fit->currentIndex(), 4)];
        o.visible = m_visible->isChecked();
        o.stretch = m_stretch->isChecked();
    });
}

void TemplatePropertyPanel::applyContent()
{
    // Both texts are read before the edit, and each kind takes only the fields it uses.
    const QString content = m_content->text();
    const QString fallback = m_fallback->text();
    apply([&](ReportObject &o) {
        if (o.kind == ObjectKind::Rich) {
            o.source = content;
            o.fallback = fallback;
        } else if (o.kind == ObjectKind::Picture) {
            o.fileExpr = content;
        } else if (o.kind == ObjectKind::Text) {
            // The engine reads a text without its outer blanks.
            o.content = content.trimmed();
        }
    });
}

void TemplatePropertyPanel::insertField(int index)
{
    // Index 0 is the prompt entry, and negative means no entry.
    if (index <= 0)
        return;
    // Inserts at the cursor of the content field; for example, column "name" gives [db."name"].
    m_content->insert(QStringLiteral("[db.\"%1\"]").arg(m_fields->itemData(index).toString()));
    m_fields->setCurrentIndex(0);
    // insert() raises no editingFinished, so the content is applied here directly.
    applyContent();
}

// Applies the name and content fields as they are typed, for when focus has not left them yet;
// content is applied only for objects.
void TemplatePropertyPanel::commitTyping()
{
    if (!m_doc)
        return;
    if (m_doc->object(m_item) || m_item.isBand())
        applyName();
    if (m_doc->object(m_item))
        applyContent();
}

} // namespace usws

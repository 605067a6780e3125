/*
 * Builds the report format tool bar and wires every control to the current target editor through
 * canAct(). canAct() is false when there is no target, and also while syncFormatToolbar() copies
 * the editor's state into the controls, so showing a selection never writes it back into the text.
 * setTarget() replaces the two editor connections that drive that sync. Buttons are made by
 * addButton() and found again by object name, so syncFormatToolbar() depends on the names given
 * here.
 */
#include "authoring/ui/ReportFormatToolBar.h"

#include "authoring/ReportFonts.h"
#include "authoring/ui/ReportRichEdit.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>

namespace usws {

namespace {

// A 16-pixel swatch of the colour; an invalid colour is drawn as black, matching the black the
// dialog starts from.
QIcon colourIcon(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour.isValid() ? colour : QColor(Qt::black));
    return QIcon(pixmap);
}

} // namespace

ReportFormatToolBar::ReportFormatToolBar(QWidget *parent)
    : QToolBar(parent)
{
    // Controls appear left to right in the order these calls add them.
    setObjectName(QStringLiteral("ReportFormatToolBar"));
    addFontControls();
    addStyleButtons();
    addSeparator();
    addParagraphButtons();
    addSeparator();
    addClipboardButtons();
    addSeparator();
    addLineSpacingBox();
    addOffsetButtons();
}

void ReportFormatToolBar::addFontControls()
{
    m_fontName = new QComboBox(this);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setToolTip(QStringLiteral("字体"));
    m_fontName->setAccessibleName(QStringLiteral("字体"));
    // Families are sorted so the list reads alphabetically; the box is not editable, so only
    // installed families can be picked.
    QStringList families = QFontDatabase::families();
    families.sort();
    m_fontName->addItems(families);
    m_fontName->setEditable(false);
    addWidget(m_fontName);
    // textActivated fires only on a user choice, not on setCurrentIndex(), so the sync never
    // reapplies a family.
    connect(m_fontName, &QComboBox::textActivated, this, [this](const QString &family) {
        if (canAct())
            m_target->applyFontFamily(family);
    });

    m_fontSize = new QSpinBox(this);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("字号"));
    m_fontSize->setAccessibleName(QStringLiteral("字号"));
    m_fontSize->setRange(1, 1638);
    m_fontSize->setValue(12);
    addWidget(m_fontSize);
    // valueChanged also fires when syncFormatToolbar() sets the value; m_syncing makes canAct()
    // false then, so the size is not merged back into the text.
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int points) {
        if (canAct())
            m_target->applyFontPointSize(points);
    });

    m_fontColour = addButton(QStringLiteral("fontColor"), QStringLiteral("颜色"), false);
    m_fontColour->setIcon(colourIcon(Qt::black));
    // Opens the colour dialog; the swatch is updated in applyColour() only after a colour is
    // actually chosen.
    connect(m_fontColour, &QToolButton::clicked, this, &ReportFormatToolBar::chooseColour);
}

void ReportFormatToolBar::addStyleButtons()
{
    QToolButton *bold = addButton(QStringLiteral("BoldButton"), QStringLiteral("粗体"), true);
    // toggled is also emitted by setChecked() during a sync; the canAct() guard stops those from
    // reformatting the text.
    connect(bold, &QToolButton::toggled, this, [this](bool on) {
        if (canAct())
            m_target->applyBold(on);
    });
    QToolButton *italic = addButton(QStringLiteral("ItalicButton"), QStringLiteral("斜体"), true);
    connect(italic, &QToolButton::toggled, this, [this](bool on) {
        if (canAct())
            m_target->applyItalic(on);
    });
    QToolButton *underline = addButton(QStringLiteral("UnderlineButton"), QStringLiteral("下划线"), true);
    connect(underline, &QToolButton::toggled, this, [this](bool on) {
        if (canAct())
            m_target->applyUnderline(on);
    });
}

void ReportFormatToolBar::addParagraphButtons()
{
    const struct
    {
        const char *name;
        const char *hint;
        int value;
    } alignments[] = {{"LeftAlign", "左对齐", ReportRichEdit::AlignLeftValue},
                      {"CenterAlign", "居中", ReportRichEdit::AlignCenterValue},
                      {"RightAlign", "右对齐", ReportRichEdit::AlignRightValue}};
    for (const auto &a : alignments) {
        // The hints are UTF-8 literals, so they are decoded with fromUtf8, while object names are
        // plain Latin-1.
        QToolButton *b = addButton(QString::fromLatin1(a.name), QString::fromUtf8(a.hint), true);
        // The three alignment buttons exclude one another, so checking one during a sync unchecks
        // the others.
        b->setAutoExclusive(true);
        // The value is copied out of the loop variable so each lambda keeps its own alignment.
        const int value = a.value;
        // clicked, unlike toggled, is not emitted by setChecked(), so only a real press applies an
        // alignment.
        connect(b, &QToolButton::clicked, this, [this, value] {
            if (canAct())
                m_target->applyParagraphAlignment(value);
        });
    }
    // Checkable so that it can show whether the caret is in a list; toggling it adds or removes
    // bullets for the selected paragraphs.
    QToolButton *bullets = addButton(QStringLiteral("BulletsButton"), QStringLiteral("条目"), true);
    connect(bullets, &QToolButton::toggled, this, [this](bool on) {
        if (canAct())
            m_target->applyBullets(on);
    });
}

void ReportFormatToolBar::addClipboardButtons()
{
    // These act through the editor's own QTextEdit clipboard and undo functions.
    QToolButton *cut = addButton(QStringLiteral("CutButton"), QStringLiteral("剪切"), false);
    connect(cut, &QToolButton::clicked, this, [this] {
        if (canAct())
            m_target->cut();
    });
    QToolButton *copy = addButton(QStringLiteral("CopyButton"), QStringLiteral("复制"), false);
    connect(copy, &QToolButton::clicked, this, [this] {
        if (canAct())
            m_target->copy();
    });
    QToolButton *paste = addButton(QStringLiteral("PasteButton"), QStringLiteral("粘贴"), false);
    connect(paste, &QToolButton::clicked, this, [this] {
        if (canAct())
            m_target->paste();
    });
    QToolButton *undo = addButton(QStringLiteral("UndoButton"), QStringLiteral("撤销"), false);
    connect(undo, &QToolButton::clicked, this, [this] {
        if (canAct())
            m_target->undo();
    });
}

void ReportFormatToolBar::addLineSpacingBox()
{
    m_lineSpacing = new QSpinBox(this);
    m_lineSpacing->setObjectName(QStringLiteral("edt_reHJ"));
    m_lineSpacing->setToolTip(QStringLiteral("行间距"));
    m_lineSpacing->setAccessibleName(QStringLiteral("行间距"));
    m_lineSpacing->setRange(0, 99);
    m_lineSpacing->setValue(0);
    addWidget(m_lineSpacing);
    // The editor returns the rule it used. For example, typing 5 applies rule 3 and sets the box
    // to 3; that setValue() fires this slot again with 3, which returns 3 and stops.
    connect(m_lineSpacing, &QSpinBox::valueChanged, this, [this](int value) {
        if (!canAct())
            return;
        const int shown = m_target->applyLineSpacing(value);
        if (shown != value)
            m_lineSpacing->setValue(shown); // the box holds 0 to 3
    });
}

void ReportFormatToolBar::addOffsetButtons()
{
    const struct
    {
        const char *name;
        const char *hint;
        ReportRichEdit::VerticalOffset offset;
    } offsets[] = {{"tb_re_UP", "上标", ReportRichEdit::VerticalOffset::Superscript},
                   {"tb_re_Down", "下标", ReportRichEdit::VerticalOffset::Subscript},
                   {"tb_re_Normal", "正常", ReportRichEdit::VerticalOffset::Normal}};
    for (const auto &o : offsets) {
        // Offsets are one-shot commands rather than states, so these buttons are not checkable and
        // the sync never shows them.
        QToolButton *b = addButton(QString::fromLatin1(o.name), QString::fromUtf8(o.hint), false);
        const ReportRichEdit::VerticalOffset offset = o.offset;
        connect(b, &QToolButton::clicked, this, [this, offset] {
            if (canAct())
                m_target->applyVerticalOffset(offset);
        });
    }
}

QToolButton *ReportFormatToolBar::addButton(const QString &objectName, const QString &hint, bool checkable)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(hint);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setCheckable(checkable);
    // Buttons are parented to the tool bar so that button() can find them by object name.
    addWidget(b);
    return b;
}

QToolButton *ReportFormatToolBar::button(const QString &objectName) const
{
    // Returns null if no button has that name; syncFormatToolbar() uses the result without
    // checking it.
    return findChild<QToolButton *>(objectName);
}

void ReportFormatToolBar::setTarget(ReportRichEdit *editor)
{
    // Only the connections this tool bar made to the previous editor are dropped, so that editor
    // stops resyncing the controls.
    for (const QMetaObject::Connection &connection : std::as_const(m_targetConnections))
        disconnect(connection);
    m_targetConnections.clear();
    // m_target is a QPointer, so it becomes null if the editor is destroyed, and canAct() then
    // blocks every command.
    m_target = editor;
    if (editor) {
        // The controls follow the selection of the editor they act on.
        m_targetConnections << connect(editor, &QTextEdit::cursorPositionChanged, this,
                                       &ReportFormatToolBar::syncFormatToolbar);
        m_targetConnections << connect(editor, &QTextEdit::currentCharFormatChanged, this,
                                       &ReportFormatToolBar::syncFormatToolbar);
    }
    // Runs at once so the controls show the new target before any cursor movement; with a null
    // editor the controls keep their last state.
    syncFormatToolbar();
}

void ReportFormatToolBar::chooseColour()
{
    if (!canAct())
        return;
    // The dialog starts from the last colour shown, or black; an invalid result means the dialog
    // was cancelled and nothing changes.
    const QColor colour =
        QColorDialog::getColor(m_colour.isValid() ? m_colour : QColor(Qt::black), this, QStringLiteral("颜色"));
    if (colour.isValid())
        applyColour(colour);
}

void ReportFormatToolBar::applyColour(const QColor &colour)
{
    // The swatch and stored colour update even without a target; only the text change needs
    // canAct().
    m_colour = colour;
    m_fontColour->setIcon(colourIcon(colour));
    if (canAct())
        m_target->applyTextColour(colour);
}

void ReportFormatToolBar::syncFormatToolbar()
{
    if (!m_target)
        return;
    // Held for the whole update so that every setChecked/setValue signal below is ignored by the
    // command lambdas.
    m_syncing = true;
    const ReportRichEdit::FormatState state = m_target->formatState();
    button(QStringLiteral("BoldButton"))->setChecked(state.bold);
    button(QStringLiteral("ItalicButton"))->setChecked(state.italic);
    button(QStringLiteral("UnderlineButton"))->setChecked(state.underline);
    button(QStringLiteral("BulletsButton"))->setChecked(state.bullets);
    // The spin box holds whole points, so for example 10.5 is shown as 11 (qRound) and, with
    // m_syncing set, not applied.
    m_fontSize->setValue(qRound(state.pointSize));
    // A face that is not installed is shown as the face it is drawn in
    // (through the station's font aliases), never as a blank box.
    int fontIndex = m_fontName->findText(state.family);
    if (fontIndex < 0)
        fontIndex = m_fontName->findText(shownFontFamily(state.family));
    m_fontName->setCurrentIndex(fontIndex);
    m_colour = state.colour;
    m_fontColour->setIcon(colourIcon(state.colour));
    // Any alignment other than right or centre is shown as left, matching how formatState() folds
    // values.
    const char *alignName = state.alignment == ReportRichEdit::AlignRightValue    ? "RightAlign"
                            : state.alignment == ReportRichEdit::AlignCenterValue ? "CenterAlign"
                                                                                  : "LeftAlign";
    button(QString::fromLatin1(alignName))->setChecked(true);
    m_syncing = false;
}

} // namespace usws

/*
 * Builds one settings page from a SettingsPageDef and keeps its editors in step with
 * SettingsEditor. The constructor lays out each group through buildGroup. buildGroup records every
 * control together with its widget and group index in m_bound. reload fills each editor from the
 * stored value while its signals are blocked. A control that stores on change calls storeOwn; the
 * other controls are collected by storeGroup when their group's button is clicked. valueOf turns a
 * widget back into the value to store, or into nothing when the key must keep its stored value.
 * Both store paths report failures through warn.
 */
#include "CataloguePage.h"

#include "config/FunctionKeys.h"
#include "config/SettingsEditor.h"
#include "core/AppLog.h"
#include "shell/UserPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace usws {

namespace {

// Joins section and key with "|", so section "S" and key "K" give "S|K". This text names the
// editors and is the key of the after-change map.
QString refText(SettingRef key)
{
    return QString::fromUtf16(key.section) + u'|' + QString::fromUtf16(key.key);
}

// Door-screen texts and other multi-line values are stored with CR LF
// between lines and no line break after the last one, so that saving an
// unchanged page stores the same bytes as before.
QString joinLines(const QString &plain)
{
    // Example: "a\nb" becomes "a\r\nb". A trailing newline in the box would become a trailing CR
    // LF.
    return plain.split(u'\n').join(u"\r\n"_s);
}

QString splitLines(QString stored)
{
    // Example: "a\r\nb\r\n" becomes "a\nb". Only one trailing line break is removed.
    stored.replace(u"\r\n"_s, u"\n"_s);
    // Values saved by older versions end with one CR LF too many.
    if (stored.endsWith(u'\n'))
        stored.chop(1);
    return stored;
}

bool isSpinBox(const PageControl &c)
{
    // An Integer control whose range is 0..0 gets a plain line box instead of a spin box.
    return c.kind == ControlKind::Integer && (c.minimum != 0 || c.maximum != 0);
}

} // namespace

CataloguePage::CataloguePage(const SettingsPageDef &def, SettingsEditor &editor, UserPrompt &prompt, QWidget *parent)
    : QWidget(parent)
    , m_def(def)
    , m_editor(editor)
    , m_prompt(prompt)
{
    setObjectName(def.objectName);
    setAccessibleName(def.caption);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(def.caption, this);
    title->setObjectName(u"PageCaption"_s);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    if (!def.heading.isEmpty())
        column->addWidget(new QLabel(def.heading, content));
    for (int i = 0; i < def.groups.size(); ++i)
        column->addWidget(buildGroup(i));
    // m_extra sits after the catalogue groups and before the stretch. Widgets added to it later
    // therefore appear below the groups and stay at the top of the page.
    m_extra = new QVBoxLayout;
    column->addLayout(m_extra);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

QString CataloguePage::editorName(SettingRef key)
{
    return refText(key);
}

QString CataloguePage::buttonName(SettingRef firstKey)
{
    // The "store|" prefix keeps the button's name distinct from the first key's editor name, which
    // uses the same refText.
    return u"store|"_s + refText(firstKey);
}

QWidget *CataloguePage::buildGroup(int index)
{
    const PageGroup &group = m_def.groups.at(index);
    QWidget *frame;
    if (group.title.isEmpty()) {
        frame = new QWidget(this);
    } else {
        auto *box = new QGroupBox(group.title, this);
        m_groupBoxes.insert(group.title, box);
        frame = box;
    }
    auto *grid = new QGridLayout(frame);
    int row = 0;
    if (!group.note.isEmpty())
        grid->addWidget(new QLabel(group.note, frame), row++, 0, 1, 3);
    for (const PageControl &c : group.controls) {
        QWidget *editor = makeEditor(c, frame);
        // storeGroup matches against this group index to find the controls of its group.
        m_bound.append({c, editor, index});
        // A tick box carries its own caption and spans all three columns. Other editors take
        // column 1, between the caption and the suffix.
        if (c.kind == ControlKind::Check) {
            grid->addWidget(editor, row, 0, 1, 3);
        } else {
            if (!c.caption.isEmpty())
                grid->addWidget(new QLabel(c.caption, frame), row, 0);
            grid->addWidget(editor, row, 1);
            if (!c.suffix.isEmpty())
                grid->addWidget(new QLabel(c.suffix, frame), row, 2);
        }
        ++row;
    }
    // A group with a button caption but no controls gets no button, because the button is named
    // after the first control's key.
    if (!group.button.isEmpty() && !group.controls.isEmpty()) {
        auto *button = new QPushButton(group.button, frame);
        button->setObjectName(buttonName(group.controls.first().key));
        button->setAccessibleName(group.button);
        grid->addWidget(button, row, 2, Qt::AlignRight);
        connect(button, &QPushButton::clicked, this, [this, index] { storeGroup(index); });
    }
    grid->setColumnStretch(1, 1);
    return frame;
}

QWidget *CataloguePage::makeEditor(const PageControl &c, QWidget *parent)
{
    QWidget *editor = nullptr;
    switch (c.kind) {
    case ControlKind::Check: {
        auto *box = new QCheckBox(c.caption, parent);
        // clicked is not emitted by setChecked, so loading a value never stores it back.
        if (c.storesOnChange)
            connect(box, &QCheckBox::clicked, this, [this, c, box] { storeOwn({c, box}); });
        editor = box;
        break;
    }
    case ControlKind::Integer:
        if (isSpinBox(c)) {
            auto *spin = new QSpinBox(parent);
            spin->setRange(c.minimum, c.maximum);
            if (c.storesOnChange)
                connect(spin, &QSpinBox::valueChanged, this, [this, c, spin] {
                    // valueChanged also fires on setValue. load blocks signals, so only the user's
                    // changes reach storeOwn.
                    if (!spin->signalsBlocked())
                        storeOwn({c, spin});
                });
            editor = spin;
        } else {
            // Without a spin box, the value goes out as the typed text and is stored only by the
            // group's button.
            editor = new QLineEdit(parent);
        }
        break;
    case ControlKind::Text:
        editor = new QLineEdit(parent);
        break;
    case ControlKind::Password: {
        auto *line = new QLineEdit(parent);
        line->setEchoMode(QLineEdit::Password);
        editor = line;
        break;
    }
    case ControlKind::File: {
        auto *line = new QLineEdit(parent);
        auto *holder = new QWidget(parent);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(line, 1);
        auto *browse = new QToolButton(holder);
        browse->setText(u"..."_s);
        row->addWidget(browse);
        connect(browse, &QToolButton::clicked, this, [this, line] {
            const QString chosen = QFileDialog::getOpenFileName(this, {}, line->text());
            if (!chosen.isEmpty())
                line->setText(chosen);
        });
        // The name and caption go on the inner line box, and the holder is returned at once. So
        // the holder has no name of its own and the hint is not applied to it.
        line->setObjectName(editorName(c.key));
        line->setAccessibleName(c.caption);
        return holder;
    }
    case ControlKind::MultiLine: {
        auto *text = new QPlainTextEdit(parent);
        text->setMaximumHeight(60);
        editor = text;
        break;
    }
    case ControlKind::ChoiceIndex:
    case ControlKind::ChoiceValue: {
        auto *combo = new QComboBox(parent);
        combo->addItems(c.choices);
        // activated fires only when the user picks an entry, not when load sets the index.
        if (c.storesOnChange)
            connect(combo, &QComboBox::activated, this, [this, c, combo] { storeOwn({c, combo}); });
        editor = combo;
        break;
    }
    case ControlKind::SerialPort: {
        // The ports the system reports; a port that is not plugged in now
        // can still be typed.
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            combo->addItem(info.portName());
        // The port box stores on every chosen or entered text, whatever storesOnChange says.
        connect(combo, &QComboBox::textActivated, this, [this, c, combo] { storeOwn({c, combo}); });
        editor = combo;
        break;
    }
    case ControlKind::FunctionKey: {
        auto *keys = new QKeySequenceEdit(parent);
        editor = keys;
        break;
    }
    }
    editor->setObjectName(editorName(c.key));
    editor->setAccessibleName(c.caption);
    if (!c.hint.isEmpty())
        editor->setToolTip(c.hint);
    return editor;
}

void CataloguePage::reload()
{
    for (const Bound &b : m_bound)
        load(b);
    // The registered reloaders run after every bound editor has been loaded.
    for (const auto &r : m_reloaders)
        r();
}

void CataloguePage::load(const Bound &b)
{
    const QVariant v = m_editor.stored(b.control.key);
    QWidget *e = b.editor;
    // Blocks the editor's signals for this scope, so filling the editor does not store the value
    // straight back.
    const QSignalBlocker block(e);
    switch (b.control.kind) {
    case ControlKind::Check:
        static_cast<QCheckBox *>(e)->setChecked(v.toBool());
        break;
    case ControlKind::Integer:
        if (auto *spin = qobject_cast<QSpinBox *>(e))
            spin->setValue(v.toInt());
        else
            static_cast<QLineEdit *>(e)->setText(QString::number(v.toInt()));
        break;
    case ControlKind::Text:
        static_cast<QLineEdit *>(e)->setText(v.toString());
        break;
    case ControlKind::File:
        e->findChild<QLineEdit *>()->setText(v.toString());
        break;
    case ControlKind::Password: {
        // The password itself is never shown; the box says whether one is set.
        auto *line = static_cast<QLineEdit *>(e);
        line->clear();
        // The box is cleared each time, so a typed password does not stay visible after a reload
        // or a store.
        line->setPlaceholderText(v.toString().isEmpty() ? u"未设置"_s : u"已设置 (留空则不变)"_s);
        break;
    }
    case ControlKind::MultiLine:
        static_cast<QPlainTextEdit *>(e)->setPlainText(splitLines(v.toString()));
        break;
    case ControlKind::ChoiceIndex:
        static_cast<QComboBox *>(e)->setCurrentIndex(v.toInt());
        break;
    case ControlKind::ChoiceValue:
    case ControlKind::SerialPort: {
        auto *combo = static_cast<QComboBox *>(e);
        // Example: a stored "COM3" that is missing from the list shows as typed text in the
        // editable port box. A fixed list shows no selection instead.
        const int at = combo->findText(v.toString());
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (combo->isEditable())
            combo->setEditText(v.toString());
        else
            combo->setCurrentIndex(-1);
        break;
    }
    case ControlKind::FunctionKey: {
        // A stored code with no matching Qt key gives an empty sequence.
        const std::optional<int> key = FunctionKeys::qtKeyFor(v.toInt());
        static_cast<QKeySequenceEdit *>(e)->setKeySequence(key ? QKeySequence(*key) : QKeySequence());
        break;
    }
    }
}

// Returns nothing when the key must not be stored: for an empty password box, or for a key
// sequence that is not exactly one key FunctionKeys can map to a code.
std::optional<QVariant> CataloguePage::valueOf(const Bound &b) const
{
    QWidget *e = b.editor;
    switch (b.control.kind) {
    case ControlKind::Check:
        return static_cast<QCheckBox *>(e)->isChecked();
    case ControlKind::Integer:
        if (auto *spin = qobject_cast<QSpinBox *>(e))
            return spin->value();
        // Typed text goes out as a string; no integer check is made here.
        return static_cast<QLineEdit *>(e)->text();
    case ControlKind::Text:
        return static_cast<QLineEdit *>(e)->text();
    case ControlKind::File:
        return e->findChild<QLineEdit *>()->text();
    case ControlKind::Password: {
        const QString typed = static_cast<QLineEdit *>(e)->text();
        if (typed.isEmpty())
            return std::nullopt;
        return typed;
    }
    case ControlKind::MultiLine:
        return joinLines(static_cast<QPlainTextEdit *>(e)->toPlainText());
    case ControlKind::ChoiceIndex:
        return static_cast<QComboBox *>(e)->currentIndex();
    case ControlKind::ChoiceValue:
    case ControlKind::SerialPort:
        return static_cast<QComboBox *>(e)->currentText();
    case ControlKind::FunctionKey: {
        const QKeySequence seq = static_cast<QKeySequenceEdit *>(e)->keySequence();
        if (seq.count() != 1)
            return std::nullopt;
        const QKeyCombination k = seq[0];
        const std::optional<int> code = FunctionKeys::codeFor(k.key(), k.keyboardModifiers());
        if (!code)
            return std::nullopt;
        return *code;
    }
    }
    return std::nullopt;
}

void CataloguePage::setAfterChange(SettingRef key, std::function<void(const QVariant &)> work)
{
    m_afterChange.insert(refText(key), std::move(work));
}

void CataloguePage::storeOwn(const Bound &b)
{
    const std::optional<QVariant> v = valueOf(b);
    if (!v)
        return;
    // On failure the editor is reloaded from the stored value, which undoes the change on screen.
    if (const Status st = m_editor.store(b.control.key, *v); !st) {
        warn(st.error());
        load(b);
        return;
    }
    // The after-change work runs only after a successful store, and it receives the value that was
    // just stored.
    if (const auto after = m_afterChange.constFind(refText(b.control.key)); after != m_afterChange.constEnd())
        (*after)(*v);
    if (!b.control.confirmText.isEmpty())
        tell(b.control.confirmText);
}

void CataloguePage::storeGroup(int index)
{
    const PageGroup &group = m_def.groups.at(index);
    QList<std::pair<SettingRef, QVariant>> values;
    for (const Bound &b : m_bound) {
        if (b.group != index)
            continue;
        const std::optional<QVariant> v = valueOf(b);
        // A cleared or unmappable key, or a code that another hot key already holds, shows the
        // refusal text. It aborts the whole group before anything is stored.
        if (b.control.kind == ControlKind::FunctionKey && (!v || takenByAnotherHotKey(b.control.key, v->toInt()))) {
            warn(FunctionKeys::refusalText());
            return;
        }
        // With skipWhenEmpty, any blank or whitespace-only text value makes the whole group
        // quietly store nothing. An empty password is no value rather than text, so it does not
        // count.
        if (group.skipWhenEmpty && v && v->typeId() == QMetaType::QString && v->toString().trimmed().isEmpty())
            return;
        // Controls with no value are left out, so their keys keep their stored values.
        if (v)
            values.append({b.control.key, *v});
    }
    // A before-store check registered under the group's title can cancel the store by returning
    // false.
    if (const auto before = m_beforeStore.constFind(group.title); before != m_beforeStore.constEnd() && !(*before)())
        return;
    // All values of the group go to the editor in one call.
    if (const Status st = m_editor.store(values); !st) {
        warn(st.error());
        return;
    }
    // Password boxes are reloaded to clear the typed text and to show that a password is now set.
    for (const Bound &b : m_bound)
        if (b.group == index && b.control.kind == ControlKind::Password)
            load(b);
    if (!group.confirmText.isEmpty())
        tell(group.confirmText);
}

// Only stored values are compared, not the values in other editors on screen. If another hot key's
// stored code equals this code, the code is refused.
bool CataloguePage::takenByAnotherHotKey(SettingRef key, int code) const
{
    // Two hot keys on one key cannot both be bound; the second would be
    // stored but never act.
    for (const PageControl &c : allPageControls())
        if (c.kind == ControlKind::FunctionKey && refText(c.key) != refText(key) &&
            m_editor.stored(c.key).toInt() == code)
            return true;
    return false;
}

void CataloguePage::tell(const QString &text)
{
    m_prompt.inform(promptCaption(), text);
}

void CataloguePage::warn(const QString &text)
{
    // Warnings are logged as well as shown; tell only shows its text.
    appLog(promptCaption(), text);
    m_prompt.warn(promptCaption(), text);
}

QPushButton *CataloguePage::namedButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    return b;
}

} // namespace usws

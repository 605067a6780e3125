#pragma once

#include "config/SettingsPages.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace usws {

class SettingsEditor;
class UserPrompt;

// One page of the settings window built from its definition: a tick box
// stores itself when clicked, the other controls are stored by the button of
// their group, each with the page's confirmation text. Pages with database
// lists or outside files add their own widgets below (extraLayout()).
class CataloguePage : public QWidget
{
    Q_OBJECT

public:
    CataloguePage(const SettingsPageDef &def, SettingsEditor &editor, UserPrompt &prompt, QWidget *parent = nullptr);

    const SettingsPageDef &definition() const { return m_def; }

    // Loads every control from the store; runs the page's own loaders.
    void reload();
    void addReloader(std::function<void()> reload) { m_reloaders << std::move(reload); }

    // Where a page adds its own widgets (below the catalogue groups).
    QVBoxLayout *extraLayout() const { return m_extra; }
    // The frame of a titled group, or nullptr.
    QGroupBox *groupBox(const QString &title) const { return m_groupBoxes.value(title); }
    // Work the button of a group does before it stores the group's keys
    // (writing an outside file); returning false stops the store.
    void setBeforeStore(const QString &groupTitle, std::function<bool()> work)
    {
        m_beforeStore.insert(groupTitle, std::move(work));
    }
    // Work after a key of this page was stored by its own control.
    void setAfterChange(SettingRef key, std::function<void(const QVariant &)> work);

    // The editor of a key: object name "<section>|<key>".
    static QString editorName(SettingRef key);
    // The storing button of a group: "store|<section>|<key>" of its first key.
    static QString buttonName(SettingRef firstKey);

    static QString promptCaption() { return QStringLiteral("系统设置"); }
    // A push button of the settings pages, found by tests and screen readers
    // under `name` and its caption.
    static QPushButton *namedButton(const QString &caption, const QString &name, QWidget *parent);

private:
    struct Bound
    {
        PageControl control;
        QWidget *editor = nullptr;
        int group = -1;
    };
    QWidget *buildGroup(int index);
    QWidget *makeEditor(const PageControl &control, QWidget *parent);
    void load(const Bound &bound);
    // The value an editor holds, in the form its key stores; nothing when
    // the editor holds nothing to store (an empty password box).
    std::optional<QVariant> valueOf(const Bound &bound) const;
    void storeOwn(const Bound &bound);
    void storeGroup(int index);
    bool takenByAnotherHotKey(SettingRef key, int code) const;
    void tell(const QString &text);
    void warn(const QString &text);

    SettingsPageDef m_def;
    SettingsEditor &m_editor;
    UserPrompt &m_prompt;
    QList<Bound> m_bound;
    QHash<QString, QGroupBox *> m_groupBoxes;
    QHash<QString, std::function<bool()>> m_beforeStore;
    QHash<QString, std::function<void(const QVariant &)>> m_afterChange;
    QList<std::function<void()>> m_reloaders;
    QVBoxLayout *m_extra = nullptr;
};

} // namespace usws

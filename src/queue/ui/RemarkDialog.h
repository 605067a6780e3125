#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QMenu;

namespace usws {

class QueueDialogs;
class QueueStore;
class UserPrompt;

// "工作队列-备注": picks a stock phrase or takes a typed remark for a queue
// entry. The box's context menu keeps the department's stock phrases:
// "保存当前备注信息" adds the box's text under a typed sort number,
// "删除" removes every phrase with that text. The phrases are shared by all
// rooms, so changing them needs the right that `mayEditPhrases` checks (it
// says the refusal itself).
class RemarkDialog final : public QDialog
{
    Q_OBJECT
public:
    RemarkDialog(QueueStore &store, QueueDialogs &dialogs, UserPrompt &prompt, std::function<bool()> mayEditPhrases,
                 QWidget *parent = nullptr);

    // Empties the box and fills the phrases (each showing).
    bool load();
    // "确定" takes the box's text; "取消" leaves the remark empty.
    QString remark() const { return m_remark; }
    void confirm();

    // The context menu's items.
    void savePhrase();
    void deletePhrase();

    QComboBox *phraseBox() const { return m_box; }
    QMenu *phraseMenu() const { return m_menu; }

    static QString caption() { return QStringLiteral("工作队列-备注"); }

private:
    bool reloadPhrases();

    QueueStore &m_store;
    QueueDialogs &m_dialogs;
    UserPrompt &m_prompt;
    std::function<bool()> m_mayEdit;
    QComboBox *m_box = nullptr;
    QMenu *m_menu = nullptr;
    QString m_remark;
};

} // namespace usws

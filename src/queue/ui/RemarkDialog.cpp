/*
 * Shows an editable combo box of stock remark phrases read from QueueStore and returns whatever
 * text the user confirms. load resets the dialog and fills the box, and confirm captures the text.
 * The box's context menu adds or deletes shared phrases through the store, and each change is
 * followed by a reload so the list matches the database. Failures are logged and shown through
 * UserPrompt, and the typed text survives every reload.
 */
#include "RemarkDialog.h"

#include "QueueDialogs.h"
#include "core/AppLog.h"
#include "queue/QueueStore.h"
#include "shell/UserPrompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace usws {

RemarkDialog::RemarkDialog(QueueStore &store, QueueDialogs &dialogs, UserPrompt &prompt,
                           std::function<bool()> mayEditPhrases, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_dialogs(dialogs)
    , m_prompt(prompt)
    , m_mayEdit(std::move(mayEditPhrases))
{
    setWindowTitle(caption());
    setObjectName(QStringLiteral("RemarkDialog"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("备注信息:"), this));
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("备注信息"));
    m_box->setEditable(true);
    // NoInsert keeps Enter from adding typed text as a list item, so the list only ever holds
    // phrases read from the store.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->setMinimumContentsLength(24);
    root->addWidget(m_box);

    m_menu = new QMenu(this);
    QAction *save = m_menu->addAction(QStringLiteral("保存当前备注信息"));
    save->setObjectName(save->text());
    QAction *remove = m_menu->addAction(QStringLiteral("删除"));
    remove->setObjectName(remove->text());
    connect(save, &QAction::triggered, this, &RemarkDialog::savePhrase);
    connect(remove, &QAction::triggered, this, &RemarkDialog::deletePhrase);
    // The menu is hooked to both the combo and its line edit because, with the box editable,
    // right-clicks land on the line edit; pos is in w's own coordinates, hence mapToGlobal on w.
    for (QWidget *w : {static_cast<QWidget *>(m_box), static_cast<QWidget *>(m_box->lineEdit())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { m_menu->exec(w->mapToGlobal(pos)); });
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(ok->text());
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(cancel->text());
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &RemarkDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 130);
}

bool RemarkDialog::reloadPhrases()
{
    // clear() would also empty the edit text, so it is saved here and put back on both the failure
    // and the success path.
    const QString typed = m_box->currentText();
    m_box->clear();
    const Result<QStringList> phrases = m_store.remarkPhrases();
    if (!phrases) {
        appLog(caption(), phrases.error());
        m_prompt.warn(caption(), QStringLiteral("读取备注短语失败: ") + phrases.error());
        m_box->setEditText(typed);
        return false;
    }
    m_box->addItems(phrases.value());
    // Index -1 leaves no phrase selected, so the box does not show the first phrase in place of
    // what was typed.
    m_box->setCurrentIndex(-1);
    m_box->setEditText(typed);
    return true;
}

bool RemarkDialog::load()
{
    // Resetting the result stops an accept from an earlier showing being read as this showing's
    // answer.
    setResult(QDialog::Rejected);
    m_remark.clear();
    m_box->setEditText(QString());
    return reloadPhrases();
}

void RemarkDialog::confirm()
{
    m_remark = m_box->currentText();
    accept();
}

void RemarkDialog::savePhrase()
{
    // An empty check function means no right check at all; a refusing one says the refusal itself,
    // so this only returns.
    if (m_mayEdit && !m_mayEdit())
        return;
    const QString text = m_box->currentText();
    if (text.trimmed().isEmpty()) {
        // A blank phrase would be stored and never listed.
        m_prompt.warn(caption(), QStringLiteral("备注内容为空，不能保存"));
        return;
    }
    const std::optional<QString> key =
        m_dialogs.askText(QStringLiteral("排序序号"), QStringLiteral("请输入排序序号"), QStringLiteral("1"));
    if (!key)
        return; // cancelled: nothing is stored
    bool ok = false;
    // The key is trimmed before parsing: " 3 " gives 3, while "3a" or an empty answer fails and
    // nothing is stored.
    const int order = key->trimmed().toInt(&ok);
    if (!ok) {
        m_prompt.warn(caption(), QStringLiteral("排序序号必须是整数"));
        return;
    }
    const Status s = m_store.addRemarkPhrase(order, text);
    if (!s) {
        appLog(caption(), s.error());
        m_prompt.warn(caption(), QStringLiteral("保存备注短语失败: ") + s.error());
        return;
    }
    appLog(caption(), QStringLiteral("phrase added (%1): %2").arg(order).arg(text));
    reloadPhrases();
}

void RemarkDialog::deletePhrase()
{
    if (m_mayEdit && !m_mayEdit())
        return;
    const QString text = m_box->currentText();
    // Only a fully empty box is skipped here; text made of spaces is still sent to the store.
    if (text.isEmpty())
        return;
    const Result<int> n = m_store.deleteRemarkPhrase(text);
    if (!n) {
        appLog(caption(), n.error());
        m_prompt.warn(caption(), QStringLiteral("删除备注短语失败: ") + n.error());
        return;
    }
    appLog(caption(), QStringLiteral("phrase deleted (%1 rows): %2").arg(n.value()).arg(text));
    // The box is emptied before the reload, which would otherwise put the deleted phrase back as
    // typed text.
    m_box->setEditText(QString());
    reloadPhrases();
}

} // namespace usws

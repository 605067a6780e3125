/*
 * A dialog that shows a template's caption read-only and a box of exam parts read from
 * TemplateStore::organs(). It preselects the part already linked to the template. Both action
 * buttons go through link(): confirming writes the template's zid as the part's default, and
 * removing writes -1. Each outcome is reported through UserPrompt, and the dialog stays open after
 * either one; only 返回 rejects it.
 */
#include "authoring/templates/ui/OrganLinkDialog.h"

#include "authoring/templates/TemplateStore.h"
#include "authoring/templates/TemplateTexts.h"
#include "shell/UserPrompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace usws {

OrganLinkDialog::OrganLinkDialog(Database &db, UserPrompt &prompt, int zid, const QString &templateName,
                                 QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_prompt(prompt)
    , m_zid(zid)
{
    setObjectName(QStringLiteral("OrganLinkDialog"));
    setWindowTitle(QStringLiteral("请选择检查部位名称"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(templateName, this);
    m_name->setObjectName(QStringLiteral("Edt_modname"));
    m_name->setReadOnly(true);
    form->addRow(QStringLiteral("模板名称"), m_name);
    m_parts = new QComboBox(this);
    m_parts->setObjectName(QStringLiteral("cbx_bwname"));
    m_parts->setAccessibleName(QStringLiteral("关联的部位名称"));
    form->addRow(QStringLiteral("关联的部位名称"), m_parts);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    for (const QString &caption : {QStringLiteral("确认关联"), QStringLiteral("取消关联"), QStringLiteral("返回")}) {
        auto *b = new QPushButton(caption, this);
        b->setAccessibleName(caption);
        // Without autoDefault, Enter in the dialog does not press a link or unlink button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // The slot is chosen by comparing the caption, so these literals must match the ones in
        // the list above.
        if (caption == QLatin1String("确认关联"))
            connect(b, &QPushButton::clicked, this, &OrganLinkDialog::confirmLink);
        else if (caption == QLatin1String("取消关联"))
            connect(b, &QPushButton::clicked, this, &OrganLinkDialog::removeLink);
        else
            connect(b, &QPushButton::clicked, this, &QDialog::reject);
    }
    layout->addLayout(buttons);

    TemplateStore store(m_db);
    // A failed read leaves the box empty; link() then warns that no part is selected.
    if (const Result<QStringList> parts = store.organs())
        m_parts->addItems(parts.value());
    // If the read fails or finds no linked part, the box keeps its first entry as the current
    // part.
    if (const Result<QString> linked = store.organLinkedTo(zid); linked && !linked.value().isEmpty())
        m_parts->setCurrentText(linked.value());
}

void OrganLinkDialog::confirmLink()
{
    link(m_zid, TemplateTexts::linked());
}

void OrganLinkDialog::removeLink()
{
    link(-1, TemplateTexts::unlinked());
}

void OrganLinkDialog::link(int zid, const QString &done)
{
    const QString part = m_parts->currentText();
    // An empty box or empty text writes nothing to the database.
    if (part.isEmpty()) {
        m_prompt.warn(windowTitle(), TemplateTexts::noPartSelected());
        return;
    }
    // Unlinking also needs a part: -1 is written as that part's default, whatever template it
    // named before.
    if (!TemplateStore(m_db).linkOrgan(part, zid)) {
        m_prompt.warn(windowTitle(), TemplateTexts::operationFailed());
        return;
    }
    // On success only an information message appears; the box and the dialog stay as they are.
    m_prompt.inform(windowTitle(), done);
}

} // namespace usws

/*
 * Builds the case-number rule dialog and turns its four edits into a rule that is checked and
 * handed on. confirm() starts from a copy of the held rule and overwrites separator, date format,
 * prefix and counter from the edits. It stops at the first refusal and shows that refusal's text
 * in the red error label. Only when the injected apply function agrees is the held rule replaced
 * and the dialog accepted. resetCounter() goes through the injected reset function and, on
 * success, zeroes both the held counter and its edit without closing the dialog.
 */
#include "CaseNumberRuleDialog.h"

#include "core/ConfigStore.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace usws {

CaseNumberRuleDialog::CaseNumberRuleDialog(const CaseNumberRule &rule, ApplyFn apply, ResetFn reset, QWidget *parent)
    : QDialog(parent)
    , m_rule(rule)
    , m_applyFn(std::move(apply))
    , m_resetFn(std::move(reset))
{
    setWindowTitle(QStringLiteral("超声号生成规则"));
    // Each edit takes its caption as accessible and object name, so it can be found by the same
    // text that labels its row.
    auto edit = [this](const QString &caption, const QString &value) {
        auto *e = new QLineEdit(value, this);
        e->setAccessibleName(caption);
        e->setObjectName(caption);
        return e;
    };
    m_separator = edit(QStringLiteral("分隔符:"), rule.Separator);
    m_dateFormat = edit(QStringLiteral("日期格式:"), rule.DateFormat);
    m_prefix = edit(QStringLiteral("前缀:"), rule.Prefix);
    m_counter = edit(QStringLiteral("超声自增基数:"), QString::number(rule.Counter));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("分隔符:"), m_separator);
    form->addRow(QStringLiteral("日期格式:"), m_dateFormat);
    form->addRow(QStringLiteral("前缀:"), m_prefix);
    form->addRow(QStringLiteral("超声自增基数:"), m_counter);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("ruleError"));
    m_error->setStyleSheet(QStringLiteral("color: red"));
    m_error->setWordWrap(true);
    auto button = [this](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setAccessibleName(caption);
        b->setObjectName(caption);
        return b;
    };
    m_ok = button(QStringLiteral("确定"));
    m_reset = button(QStringLiteral("重置"));
    QPushButton *cancel = button(QStringLiteral("取消"));
    // As the default button, 确定 is pressed when Enter is hit in any of the edits.
    m_ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_reset);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &CaseNumberRuleDialog::confirm);
    connect(m_reset, &QPushButton::clicked, this, &CaseNumberRuleDialog::resetCounter);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CaseNumberRuleDialog::confirm()
{
    // Copying m_rule keeps any rule fields the dialog does not edit. m_rule itself is replaced
    // only after every check passes, so a refused attempt leaves it unchanged.
    CaseNumberRule rule = m_rule;
    rule.Separator = m_separator->text();
    rule.DateFormat = m_dateFormat->text();
    rule.Prefix = m_prefix->text();
    // The counter text is trimmed before parsing. Text that does not parse, or a negative value
    // such as -1, stops here with the dialog still open and the message shown.
    const std::optional<int> counter = ConfigStore::parseInteger(m_counter->text().trimmed());
    if (!counter || *counter < 0) {
        m_error->setText(QStringLiteral("超声自增基数必须是不小于0的整数"));
        return;
    }
    rule.Counter = *counter;
    const Status valid = rule.validate();
    if (!valid) {
        m_error->setText(valid.error());
        return;
    }
    // A missing apply function is replaced by a default-constructed Status, which then goes
    // through the same check as a real answer.
    const Status applied = m_applyFn ? m_applyFn(rule) : Status();
    if (!applied) {
        m_error->setText(applied.error());
        return;
    }
    m_rule = rule;
    accept();
}

void CaseNumberRuleDialog::resetCounter()
{
    // On failure neither the held rule nor the counter edit changes, and the other edits keep what
    // the user typed.
    const Status s = m_resetFn ? m_resetFn() : Status();
    if (!s) {
        m_error->setText(s.error());
        return;
    }
    // Both copies are zeroed, so the held rule and the edit agree even if the dialog is then
    // cancelled.
    m_rule.Counter = 0;
    m_counter->setText(QStringLiteral("0"));
}

} // namespace usws

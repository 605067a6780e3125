#pragma once

#include "cases/CaseNumberRule.h"
#include "core/Result.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace usws {

// "超声号生成规则": prefix, separator, date pattern and counter of the
// case-number rule. "确定" checks and stores the four values, "重置" sets the
// counter to 0 at once, "取消" closes. A refused value is shown in the dialog
// and nothing is stored.
class CaseNumberRuleDialog final : public QDialog
{
    Q_OBJECT
public:
    using ApplyFn = std::function<Status(const CaseNumberRule &)>;
    using ResetFn = std::function<Status()>;

    CaseNumberRuleDialog(const CaseNumberRule &rule, ApplyFn apply, ResetFn reset, QWidget *parent = nullptr);

    QLineEdit *separatorEdit() const { return m_separator; }
    QLineEdit *dateFormatEdit() const { return m_dateFormat; }
    QLineEdit *prefixEdit() const { return m_prefix; }
    QLineEdit *counterEdit() const { return m_counter; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *resetButton() const { return m_reset; }

private:
    void confirm();
    void resetCounter();

    CaseNumberRule m_rule;
    ApplyFn m_applyFn;
    ResetFn m_resetFn;
    QLineEdit *m_separator;
    QLineEdit *m_dateFormat;
    QLineEdit *m_prefix;
    QLineEdit *m_counter;
    QLabel *m_error;
    QPushButton *m_ok;
    QPushButton *m_reset;
};

} // namespace usws

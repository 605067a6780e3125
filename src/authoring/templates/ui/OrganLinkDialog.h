#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace usws {

class Database;
class UserPrompt;

// "请选择检查部位名称": makes a template the normal template of an exam part
// ("确认关联") or removes that link ("取消关联").
class OrganLinkDialog : public QDialog
{
    Q_OBJECT

public:
    OrganLinkDialog(Database &db, UserPrompt &prompt, int zid, const QString &templateName, QWidget *parent = nullptr);

    QComboBox *partBox() const { return m_parts; }
    void confirmLink();
    void removeLink();

private:
    void link(int zid, const QString &done);

    Database &m_db;
    UserPrompt &m_prompt;
    int m_zid;
    QLineEdit *m_name;
    QComboBox *m_parts;
};

} // namespace usws

#pragma once

#include "search/ExamPartCatalogue.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace usws {

class UserPrompt;

// The part catalogue window "修改检查部位": the parts in display order, and
// fields to add, change or delete one. "保存" closes with Accepted so that
// the exam-part window refills its lists; "返回" closes without.
class ExamPartCatalogueDialog final : public QDialog
{
    Q_OBJECT
public:
    ExamPartCatalogueDialog(ExamPartCatalogue &catalogue, UserPrompt &prompt, QWidget *parent = nullptr);

    static QString caption() { return QStringLiteral("修改检查部位"); }
    static QStringList columnTitles();

    QTableWidget *grid() const { return m_grid; }
    void refresh();
    // A click on a row: its fields, and the part the buttons work on.
    void chooseRow(int row);
    void addPart();
    void updatePart();
    void deletePart();

private:
    Result<ExamPart> partFromFields();
    void show(const Status &s);

    ExamPartCatalogue &m_catalogue;
    UserPrompt &m_prompt;
    QList<ExamPart> m_parts;
    qint64 m_zid = 0;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_fee = nullptr;
    QLineEdit *m_template = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_order = nullptr;
    QComboBox *m_class = nullptr;
};

} // namespace usws

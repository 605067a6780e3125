#pragma once

#include "output/designer/TemplateDocument.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;

namespace usws {

// The properties of the band or object selected in the designer. Every
// change is one undoable edit of the document, made when a field is left,
// a box ticked or a choice made.
class TemplatePropertyPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit TemplatePropertyPanel(QWidget *parent = nullptr);

    // Shows `item` of `document` (nothing when the item is not valid).
    void showItem(TemplateDocument *document, TemplateItem item);
    TemplateItem item() const { return m_item; }
    // Applies what is typed in the text fields but not yet applied.
    void commitTyping();

    // The field with this caption (for tests and the accessibility tree).
    QWidget *field(const QString &caption) const;

Q_SIGNALS:
    // The document changed through the form.
    void edited();

private:
    QComboBox *choice(const QString &caption, const QStringList &items);
    QDoubleSpinBox *millimetres(const QString &caption);
    QCheckBox *tick(const QString &caption);
    void addRow(const QString &caption, QWidget *field);
    void setRowShown(QWidget *field, bool shown);
    void fill();
    void applyName();
    void applyGeometry();
    void applyFont();
    void applyLayout();
    void applyContent();
    void insertField(int index);
    void apply(const std::function<void(ReportObject &)> &change);

    TemplateDocument *m_doc = nullptr;
    TemplateItem m_item;
    bool m_filling = false;
    QFormLayout *m_layout;
    QComboBox *m_name;
    QDoubleSpinBox *m_left;
    QDoubleSpinBox *m_top;
    QDoubleSpinBox *m_width;
    QDoubleSpinBox *m_height;
    QComboBox *m_family;
    QDoubleSpinBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QCheckBox *m_underline;
    QComboBox *m_hAlign;
    QComboBox *m_vAlign;
    QCheckBox *m_frame[4];
    QComboBox *m_fit;
    QCheckBox *m_visible;
    QCheckBox *m_stretch;
    QCheckBox *m_split;
    QLineEdit *m_content;
    QLineEdit *m_fallback;
    QComboBox *m_fields;
};

} // namespace usws

#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace usws {

// One field of the report page: its caption on top and the field below,
// "RichWidth" wide and centred in the space left (see reportEditorGeometry).
// The field is lent: it returns to the new-patient page when the report
// page is left.
class ReportFieldPanel : public QWidget
{
    Q_OBJECT

public:
    ReportFieldPanel(const QString &caption, QWidget *parent = nullptr);

    void setFieldWidth(int width);
    int fieldWidth() const { return m_width; }
    QLabel *caption() const { return m_caption; }

    // Takes `field` into the panel and lays it out.
    void place(QWidget *field);
    QWidget *field() const { return m_field; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutField();

    QLabel *m_caption;
    QPointer<QWidget> m_field;
    int m_width = 620;
};

} // namespace usws

#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;

namespace usws {

// The panel "右侧面版": the right-hand pages and, below them, the capture and
// writing status strip of the open case.
class RightPanel : public QWidget
{
    Q_OBJECT

public:
    explicit RightPanel(QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    QWidget *page(const QString &caption) const;
    void setPageVisible(const QString &caption, bool visible);
    bool isPageVisible(const QString &caption) const;

    QPushButton *capButton() const { return m_cap; }
    QPushButton *writeCapButton() const { return m_writeCap; }
    QPushButton *writeButton() const { return m_write; }
    QLabel *capHint() const { return m_capHint; }
    QLabel *imageCount() const { return m_count; }
    QLabel *patientName() const { return m_name; }

    static QStringList pageCaptions();

private:
    QTabWidget *m_pages;
    QPushButton *m_cap;
    QPushButton *m_writeCap;
    QPushButton *m_write;
    QLabel *m_capHint;
    QLabel *m_count;
    QLabel *m_name;
};

} // namespace usws

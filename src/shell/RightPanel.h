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
    // The pages, in their order on the panel.
    enum class Page {
        PatientForm,     // "病人资料"
        Templates,       // "模板术语"
        TodayList,       // "当日列表"
        ReceivedImages,  // "接收影像列表"
        CommonTemplates, // "常用模板"
        CapturedImages,  // "已采图像"
        Registration,    // "登记信息"
        MyTemplates,     // "我的模板"
        Measurement,     // "测量"
        CommonPhrases,   // "常用词条"
        SpecialSymbols,  // "特殊符号"
        BackgroundImages // "后台图像"
    };

    explicit RightPanel(QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    // Pages are found by what they are, not by their caption, which the
    // tab may show differently.
    QWidget *page(Page which) const;
    void setPageVisible(Page which, bool visible);
    bool isPageVisible(Page which) const;
    // The same by caption, for callers that have only the text.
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
    QList<QWidget *> m_pageWidgets; // by Page
    QPushButton *m_cap;
    QPushButton *m_writeCap;
    QPushButton *m_write;
    QLabel *m_capHint;
    QLabel *m_count;
    QLabel *m_name;
};

} // namespace usws

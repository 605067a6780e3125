#pragma once

#include <QPointer>
#include <QToolBar>

class QComboBox;
class QSpinBox;
class QToolButton;

namespace usws {

class ReportRichEdit;

// The format tool bar above the report editors. Every control acts on the
// target editor (the editor last pressed); setTarget() changes it, and
// syncFormatToolbar() shows the target's selection attributes without
// reformatting anything. Control object names and hints are the page's.
class ReportFormatToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit ReportFormatToolBar(QWidget *parent = nullptr);

    void setTarget(ReportRichEdit *editor);
    ReportRichEdit *target() const { return m_target; }

    // Shows the target's selection attributes in the controls.
    void syncFormatToolbar();

    // The colour control: applies `colour` to the target and shows it.
    void applyColour(const QColor &colour);

    QComboBox *fontName() const { return m_fontName; }
    QSpinBox *fontSize() const { return m_fontSize; }
    QSpinBox *lineSpacing() const { return m_lineSpacing; }
    QToolButton *button(const QString &objectName) const;

private:
    QToolButton *addButton(const QString &objectName, const QString &hint, bool checkable);
    void addFontControls();
    void addStyleButtons();
    void addParagraphButtons();
    void addClipboardButtons();
    void addLineSpacingBox();
    void addOffsetButtons();
    bool canAct() const { return m_target && !m_syncing; }
    void chooseColour();

    QPointer<ReportRichEdit> m_target;
    bool m_syncing = false; // set while controls follow a selection
    QComboBox *m_fontName = nullptr;
    QSpinBox *m_fontSize = nullptr;
    QToolButton *m_fontColour = nullptr;
    QSpinBox *m_lineSpacing = nullptr;
    QColor m_colour;
    QList<QMetaObject::Connection> m_targetConnections;
};

} // namespace usws

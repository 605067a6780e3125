#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextDocument;

namespace usws {

class CandidatePopup;
class ConfigStore;
class PhraseChoiceEdit;

// The send window "发送模板": the findings and conclusion of a template with
// every choice group shown as its marked first alternative. A click on a
// marked phrase offers the group's alternatives; "写入报告&W" asks the owner
// to write both texts into the report. Hiding the window empties it.
class TemplateSendWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TemplateSendWindow(ConfigStore &params, QWidget *parent = nullptr);

    // Shows the window (when hidden) with these texts, each loaded (RTF or
    // plain) and marked; the group list is rebuilt.
    void showTemplate(const QTextDocument &findings, const QTextDocument &conclusion);

    QTextDocument *findingsDocument() const;
    QTextDocument *conclusionDocument() const;
    PhraseChoiceEdit *findingsEditor() const { return m_findings; }
    PhraseChoiceEdit *conclusionEditor() const { return m_conclusion; }
    CandidatePopup *popup() const { return m_popup; }
    QStringList groups() const { return m_groups; }

    // "追加" here mirrors the one on the template page.
    void setAppend(bool on);
    bool append() const;
    // Stores the width ("modformwidth") and saves the settings.
    void storeWidth();

Q_SIGNALS:
    void writeRequested();
    void appendToggled(bool on);

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void offerCandidates(PhraseChoiceEdit *editor, const QString &phrase, const QPoint &at);
    void setOnTop(bool on);

    ConfigStore &m_params;
    PhraseChoiceEdit *m_findings;
    PhraseChoiceEdit *m_conclusion;
    QPushButton *m_write;
    QPushButton *m_back;
    QCheckBox *m_onTop;
    QCheckBox *m_append;
    CandidatePopup *m_popup;
    QPointer<PhraseChoiceEdit> m_popupTarget;
    QStringList m_groups;
    bool m_changingFlags = false;
};

} // namespace usws

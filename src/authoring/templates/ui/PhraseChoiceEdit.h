#pragma once

#include "authoring/templates/ChoiceGroups.h"

#include <QTextEdit>

namespace usws {

// A rich-text editor of the send window. A left click in a marked phrase
// selects the whole phrase and asks for its alternatives; the mouse shows a
// pointing hand over marked phrases.
class PhraseChoiceEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit PhraseChoiceEdit(QWidget *parent = nullptr);

    // The run last clicked; empty when none.
    ChoiceGroups::Run clickedRun() const { return m_run; }
    QString clickedPhrase() const;
    // Replaces the clicked run, keeping it marked.
    void replaceClickedPhrase(const QString &text);

Q_SIGNALS:
    // A marked phrase was clicked; `at` is the caret in screen coordinates.
    void phraseClicked(const QString &phrase, const QPoint &at);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    ChoiceGroups::Run m_run;
};

} // namespace usws

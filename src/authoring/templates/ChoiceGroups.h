#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace usws {

// Choice groups in template texts: "[" first "|" second "|" … "]". A group
// needs at least one "|" and lies within one line; brackets without "|"
// (a caption such as "[正常]") are literal text. Where groups are nested, the
// innermost one counts and the outer brackets stay literal.
namespace ChoiceGroups {

struct Group
{
    int position = 0; // of "["
    int length = 0;   // "[" to "]" inclusive
    QString text;     // the group with its brackets
    QStringList alternatives;
};

// The groups of `text`, left to right.
QList<Group> find(const QString &text);

// Replaces every group of `document` by its first alternative, shown as a
// marked phrase (the phrase markup over the format the group had). Returns
// the distinct group texts, left to right, for the candidate list.
QStringList mark(QTextDocument *document);

// The alternatives offered for a clicked phrase: those of every group that has
// the phrase as one of its alternatives (or, when none has, of every group
// whose text contains it), each once, in group order. Empty alternatives are
// not offered.
QStringList candidates(const QStringList &groups, const QString &phrase);

// The marked run (green text) around `position` of `document`, as
// [start, end); start == end when the character there is not marked. The run
// never crosses a paragraph.
struct Run
{
    int start = 0;
    int end = 0;
    bool isEmpty() const { return start >= end; }
};
Run markedRunAt(const QTextDocument &document, int position);

// Replaces the run by `text`, keeping the phrase markup, so that it can be
// clicked again. One undo step.
void replaceRun(QTextDocument *document, Run run, const QString &text);

} // namespace ChoiceGroups
} // namespace usws

#pragma once

#include "shell/UserPrompt.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace usws::testing {

// The prompt every window test hands to the code under test: it records each
// message instead of showing it and answers questions as the test says.
//
// Records, in order of arrival:
//   `messages`  every message with its kind, caption, text and default button;
//   `asked`     questions as "caption|text";
//   `told`      information and warnings as "caption|text";
//   `shown`     all of them as "caption|text";
//   `log`       all of them as "ask|text", "inform|text" or "warn|text", for
//               tests where whether a message warns is the point.
class RecordingPrompt final : public UserPrompt
{
public:
    enum Kind : unsigned { Question = 1, Information = 2, Warning = 4, Told = Information | Warning, Any = 7 };
    struct Message
    {
        Kind kind;
        QString caption;
        QString text;
        bool defaultYes; // questions only
    };

    RecordingPrompt() = default;
    // Answers every question with its default button.
    enum TakingDefaults { TakeDefaults };
    explicit RecordingPrompt(TakingDefaults)
        : answer(std::nullopt)
    {}

    bool askYesNo(const QString &caption, const QString &text, bool defaultYes) override
    {
        record(Question, caption, text, defaultYes);
        if (whileAsking)
            whileAsking();
        if (!answers.isEmpty())
            return answers.takeFirst();
        return answer.value_or(defaultYes);
    }
    Answer askYesNoCancel(const QString &caption, const QString &text) override
    {
        if (!threeWay)
            return UserPrompt::askYesNoCancel(caption, text);
        record(Question, caption, text, true);
        if (whileAsking)
            whileAsking();
        return *threeWay;
    }
    void inform(const QString &caption, const QString &text) override { record(Information, caption, text, false); }
    void warn(const QString &caption, const QString &text) override { record(Warning, caption, text, false); }

    // The texts alone of the messages of the given kinds, in order.
    QStringList texts(unsigned kinds = Any) const
    {
        QStringList out;
        for (const Message &m : messages)
            if (m.kind & kinds)
                out << m.text;
        return out;
    }

    // Forgets every message; the answers stay as set.
    void clear()
    {
        messages.clear();
        asked.clear();
        told.clear();
        shown.clear();
        log.clear();
    }

    QList<Message> messages;
    QStringList asked;
    QStringList told;
    QStringList shown;
    QStringList log;

    // The answer to a yes/no question; std::nullopt takes the question's
    // default button, as a person pressing Enter would.
    std::optional<bool> answer = true;
    // Answers taken in turn before `answer`.
    QList<bool> answers;
    // The answer to a yes/no/cancel question; unset, such a question is
    // asked as a yes/no question and answered as above.
    std::optional<Answer> threeWay;
    // Runs while a question is on the screen.
    std::function<void()> whileAsking;

private:
    void record(Kind kind, const QString &caption, const QString &text, bool defaultYes)
    {
        messages.append({kind, caption, text, defaultYes});
        const QString line = caption + QLatin1Char('|') + text;
        (kind == Question ? asked : told) << line;
        shown << line;
        log << (kind == Question      ? QStringLiteral("ask|")
                : kind == Information ? QStringLiteral("inform|")
                                      : QStringLiteral("warn|")) +
                   text;
    }
};

} // namespace usws::testing

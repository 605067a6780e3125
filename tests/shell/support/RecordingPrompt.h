#pragma once

#include "shell/UserPrompt.h"

#include <QStringList>

namespace usws::testing {

// A prompt that records every message as "caption|text": questions in
// `asked` (answered with `answer`), information and warnings in `told`.
class RecordingPrompt final : public UserPrompt
{
public:
    bool askYesNo(const QString &caption, const QString &text, bool) override
    {
        asked << caption + QLatin1Char('|') + text;
        return answer;
    }
    void inform(const QString &caption, const QString &text) override { told << caption + QLatin1Char('|') + text; }
    void warn(const QString &caption, const QString &text) override { told << caption + QLatin1Char('|') + text; }

    QStringList asked;
    QStringList told;
    bool answer = true;
};

} // namespace usws::testing

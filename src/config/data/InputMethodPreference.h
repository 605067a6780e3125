#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringList>

namespace usws {

class Database;

// A user's preferred input method: column 输入法 of csdoctor, looked up and
// written by staff number (names need not be unique). Empty means none.
class InputMethodPreference
{
public:
    explicit InputMethodPreference(Database *db)
        : m_db(db)
    {}

    Result<QString> read(const QString &staffNumber);
    Status write(const QString &staffNumber, const QString &inputMethod);

    // The stored name when it is one of the installed input methods; stored
    // names of another desktop's input methods count as none (`unknown` is
    // set so that the caller can log it once).
    static QString usable(const QString &stored, const QStringList &installed, bool *unknown = nullptr);

private:
    Database *m_db;
};

} // namespace usws

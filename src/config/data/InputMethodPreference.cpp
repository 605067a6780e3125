/*
 * Reads and writes one user's 输入法 column through the given Database. It also checks a stored name
 * against the installed input methods. A null database makes both read and write return the
 * station's connect-failed error.
 */
#include "InputMethodPreference.h"

#include "cases/Database.h"
#include "cases/StationDatabase.h"

using namespace Qt::StringLiterals;

namespace usws {

Result<QString> InputMethodPreference::read(const QString &staffNumber)
{
    if (!m_db)
        return Result<QString>::failure(StationDatabase::connectFailedText());
    // Only the one column: the row also holds the password hashes.
    const Result<QVariant> v = m_db->scalar(u"SELECT 输入法 FROM csdoctor WHERE 工号 = ?"_s, {staffNumber.toInt()});
    if (!v)
        return Result<QString>::failure(v.error());
    return v.value().toString();
}

Status InputMethodPreference::write(const QString &staffNumber, const QString &inputMethod)
{
    if (!m_db)
        return Status::failure(StationDatabase::connectFailedText());
    // As in read, the staff number goes through toInt, so text that is not a number looks up 工号 0.
    const Result<int> n =
        m_db->execAffected(u"UPDATE csdoctor SET 输入法 = ? WHERE 工号 = ?"_s, {inputMethod, staffNumber.toInt()});
    if (!n)
        return Status::failure(n.error());
    // Zero affected rows means the staff number does not exist; more than one row is refused as
    // well.
    if (n.value() != 1)
        return Status::failure(u"工号 %1 不存在"_s.arg(staffNumber));
    return {};
}

QString InputMethodPreference::usable(const QString &stored, const QStringList &installed, bool *unknown)
{
    if (unknown)
        *unknown = false;
    // Example: stored "pinyin" with installed ["keyboard-us","pinyin"] returns "pinyin". Stored
    // "rime" returns "" and sets *unknown. An empty stored name returns "" and leaves *unknown
    // false.
    if (stored.isEmpty() || installed.contains(stored))
        return stored;
    if (unknown)
        *unknown = true;
    return {};
}

} // namespace usws

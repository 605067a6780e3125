/*
 * Hashes passwords with salted PBKDF2-HMAC-SHA256 and checks candidates against stored values. A
 * stored hash reads "pbkdf2-sha256$iterations$salt$key", with the salt and key in base64. verify
 * also accepts a stored value without that prefix by comparing it directly and reports it as
 * YesLegacy; needsRehash is true for such values.
 */
#include "users/PasswordHash.h"

#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace usws {

namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// verify refuses round counts above this limit before deriving, so no stored value can ask for a
// larger derivation.
constexpr int kMaxIterations = 10'000'000;

// OpenSSL's PBKDF2 is several times faster than a generic HMAC loop, which
// buys the higher round count at the same login time.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(
        pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
        iterations, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char *>(key.data()));
    // An OpenSSL failure gives an empty key, which verify treats as no match.
    return ok == 1 ? key : QByteArray();
}

int iterationsOf(const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A value that does not split into four parts gives 0, so needsRehash reports it as due.
    return parts.size() == 4 ? parts.at(1).toInt() : 0;
}
} // namespace

QString PasswordHash::hash(const QString &password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Four 32-bit words fill the 16-byte salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray key = derive(password, salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool PasswordHash::needsRehash(const QString &stored, int iterations)
{
    // An empty stored value never needs rehashing and a legacy value always does; a hash with
    // 100000 rounds is due when 200000 are asked for.
    return !stored.isEmpty() && (!isHash(stored) || iterationsOf(stored) < iterations);
}

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

bool PasswordHash::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // The length of a stored secret is not hidden; its content is.
    const qsizetype n = qMax(a.size(), b.size());
    // A length difference starts diff at 1, and the shorter input is padded with zeros, so lengths
    // 3 and 5 run five rounds and return false.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

PasswordHash::Match PasswordHash::verify(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return Match::No;
    if (!isHash(stored))
        return constantTimeEquals(password.toUtf8(), stored.toUtf8()) ? Match::YesLegacy : Match::No;
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return Match::No;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return Match::No;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // The key must decode to exactly 32 bytes; an empty salt or a short key field is no match.
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return Match::No;
    const QByteArray derived = derive(password, salt, iterations);
    return !derived.isEmpty() && constantTimeEquals(derived, expected) ? Match::Yes : Match::No;
}

} // namespace usws

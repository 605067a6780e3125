#pragma once

#include <QByteArray>
#include <QString>

namespace usws {

// Salted password hashes: PBKDF2-HMAC-SHA256, stored as
// "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>". A stored value
// without that prefix is an old clear-text password; it still verifies (in
// constant time) and the caller replaces it by a hash.
class PasswordHash
{
public:
    // New hashes; older ones with fewer rounds still verify and are replaced
    // at the next successful check (see needsRehash).
    static constexpr int DefaultIterations = 600000;

    static QString hash(const QString &password, int iterations = DefaultIterations);

    enum class Match { No, Yes, YesLegacy };
    // An empty stored value matches nothing: an account or management
    // password that was never set cannot be used.
    static Match verify(const QString &password, const QString &stored);
    static bool isHash(const QString &stored);
    // A stored value that should be replaced after it matched: clear text,
    // or a hash with fewer rounds than `iterations`.
    static bool needsRehash(const QString &stored, int iterations = DefaultIterations);

    // Compares without stopping at the first difference.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
};

} // namespace usws

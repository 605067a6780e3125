#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>

namespace usws {

// The kind of failure where callers need not tell failures apart.
enum class NoErrorKind { Failed };

// Outcome of an operation that can fail in an expected way: a value, or a
// readable error text for people. Where callers must tell failures apart, a
// subsystem gives its own error enum as `Kind` and callers branch on
// errorKind(), never on the text; a failure made without a kind has the
// enum's first value. Used instead of exceptions across subsystem borders.
template <typename T, typename Kind = NoErrorKind> class Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    {}
    // A result with a kind passes as a plain one where the caller needs no
    // kind (the text stays).
    template <typename Other>
    requires(std::is_same_v<Kind, NoErrorKind> && !std::is_same_v<Other, NoErrorKind>) Result(Result<T, Other> other)
        : m_value(other.ok() ? std::optional<T>(std::move(other.value())) : std::nullopt)
        , m_error(other.error())
    {}
    static Result failure(QString error) { return failure(Kind{}, std::move(error)); }
    static Result failure(Kind kind, QString error)
    {
        Result r;
        r.m_kind = kind;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only on success: check ok() first.
    const T &value() const
    {
        Q_ASSERT_X(m_value.has_value(), "Result::value", "called on a failure");
        return *m_value;
    }
    T &value()
    {
        Q_ASSERT_X(m_value.has_value(), "Result::value", "called on a failure");
        return *m_value;
    }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString &error() const { return m_error; }
    Kind errorKind() const { return m_kind; }

private:
    Result() = default;
    std::optional<T> m_value;
    Kind m_kind{};
    QString m_error;
};

// Result of an operation that returns nothing on success.
template <typename Kind = NoErrorKind> class StatusOf
{
public:
    StatusOf() = default;
    // A status with a kind passes as a plain one where the caller needs no
    // kind (the text stays).
    template <typename Other>
    requires(std::is_same_v<Kind, NoErrorKind> && !std::is_same_v<Other, NoErrorKind>)
        StatusOf(const StatusOf<Other> &other)
        : m_failed(!other.ok())
        , m_error(other.error())
    {}
    static StatusOf failure(QString error) { return failure(Kind{}, std::move(error)); }
    static StatusOf failure(Kind kind, QString error)
    {
        StatusOf s;
        s.m_failed = true;
        s.m_kind = kind;
        s.m_error = std::move(error);
        return s;
    }
    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }
    Kind errorKind() const { return m_kind; }

private:
    bool m_failed = false;
    Kind m_kind{};
    QString m_error;
};

using Status = StatusOf<>;

} // namespace usws

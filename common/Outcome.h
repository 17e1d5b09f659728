#pragma once

#include <QString>

#include <optional>
#include <utility>

/**
 * @brief The result of an operation that must not fail outward: a value, or an error text that
 * the screens show to the user unchanged.
 */
template<typename T>
class Outcome
{
public:
    Outcome(T value) : m_value(std::move(value)) {}

    static Outcome failure(QString error) { return Outcome(std::nullopt, std::move(error)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    const QString &error() const { return m_error; }
    T value_or(T fallback) const { return m_value ? *m_value : std::move(fallback); }

private:
    Outcome(std::nullopt_t, QString error) : m_error(std::move(error)) {}

    std::optional<T> m_value;
    QString m_error;
};

/** @brief An `Outcome` that carries no value: done, or an error text. */
template<>
class Outcome<void>
{
public:
    Outcome() = default;

    static Outcome failure(QString error)
    {
        Outcome outcome;
        outcome.m_failed = true;
        outcome.m_error = std::move(error);
        return outcome;
    }
    /** Takes over the error of another outcome, whatever its value type. */
    template<typename U>
    static Outcome failureOf(const Outcome<U> &other) { return failure(other.error()); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

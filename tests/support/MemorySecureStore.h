/*
 * Keeps values in a plain map behind the coroutine interface of a secure store, with a failure
 * switch, a delay and call counters for the test to set or read.
 */
#pragma once

#include "TaskScope.h"
#include "device/SecureStore.h"

#include <QCoro/QCoroTimer>
#include <QMap>

/** @brief An in-memory encrypted store for unit tests; can be made to fail. */
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<Outcome<std::optional<QString>>> read(QString key) override
    {
        using Result = Outcome<std::optional<QString>>;
        ++reads;
        co_await m_tasks(QCoro::sleepFor(latency));
        // Read after the wait, so a test can change it while the call is suspended. The failed
        // call has already been counted. A missing key, by contrast, is a success that holds no
        // value.
        if (broken)
            co_return Result::failure(QStringLiteral("store unavailable"));
        co_return values.contains(key) ? Result(values.value(key)) : Result(std::nullopt);
    }
    QCoro::Task<Outcome<void>> write(QString key, QString value) override
    {
        ++writes;
        co_await m_tasks(QCoro::sleepFor(latency));
        // A failed write leaves the stored values as they were.
        if (broken)
            co_return Outcome<void>::failure(QStringLiteral("store unavailable"));
        values.insert(key, value);
        co_return Outcome<void>();
    }
    QCoro::Task<Outcome<void>> remove(QString key) override
    {
        values.remove(key);
        co_return Outcome<void>();
    }

    QMap<QString, QString> values;
    bool broken = false;
    std::chrono::milliseconds latency{0}; ///< every call waits this long, as a real store does
    int reads = 0;
    int writes = 0;

private:
    TaskScope m_tasks;
};

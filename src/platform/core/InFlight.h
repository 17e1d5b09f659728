#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

/** @brief Tells the callers waiting on an `InFlight` operation that it has ended. */
class InFlightSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

/**
 * @brief Lets concurrent callers share one running asynchronous operation: the first caller
 * starts it, the others wait for it, and all of them get the same result.
 */
template<typename T>
class InFlight
{
public:
    QCoro::Task<T> join(std::function<QCoro::Task<T>()> operation)
    {
        if (m_running) {
            co_await m_tasks.signal(m_signal.get(), &InFlightSignal::finished);
            // An explicit copy: g++ 12 moves from `co_return *member;`, which would leave the
            // next waiter an emptied result.
            co_return T(*m_result);
        }
        m_running = true;
        m_result = co_await operation();
        m_running = false;
        T result = *m_result;
        Q_EMIT m_signal->finished();
        co_return result;
    }

private:
    bool m_running = false;
    std::optional<T> m_result;
    std::unique_ptr<InFlightSignal> m_signal = std::make_unique<InFlightSignal>();
    TaskScope m_tasks;
};

#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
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
 * starts it, the others wait for it, and all of them get the same result, or the same failure
 * when it throws; the next caller after that starts it afresh.
 *
 * A `TaskScope::Cancelled` passes through untouched: it means the owner of this object is
 * going, and nothing of it may be touched any more.
 */
template<typename T>
class InFlight
{
public:
    QCoro::Task<T> join(std::function<QCoro::Task<T>()> operation)
    {
        if (m_running) {
            co_await m_tasks.signal(m_signal.get(), &InFlightSignal::finished);
            if (m_failure)
                std::rethrow_exception(m_failure);
            // An explicit copy: g++ 12 moves from `co_return *member;`, which would leave the
            // next waiter an emptied result.
            co_return T(*m_result);
        }
        m_running = true;
        m_result.reset();
        m_failure = nullptr;
        try {
            m_result = co_await operation();
        } catch (const std::exception &) {
            m_failure = std::current_exception();
            endRun();
            throw;
        }
        endRun();
        co_return T(*m_result);
    }

private:
    void endRun()
    {
        m_running = false;
        Q_EMIT m_signal->finished();
    }

    bool m_running = false;
    std::optional<T> m_result;
    std::exception_ptr m_failure;
    std::unique_ptr<InFlightSignal> m_signal = std::make_unique<InFlightSignal>();
    TaskScope m_tasks;
};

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
 * when it throws. However the operation ends, the next caller starts it afresh.
 */
template<typename T>
class InFlight
{
public:
    QCoro::Task<T> join(std::function<QCoro::Task<T>()> operation)
    {
        while (m_running) {
            co_await m_tasks.signal(m_signal.get(), &InFlightSignal::finished);
            if (m_failure)
                std::rethrow_exception(m_failure);
            // An explicit copy: g++ 12 moves from `co_return *member;`, which would leave the
            // next waiter an emptied result.
            if (m_result)
                co_return T(*m_result);
            // Abandoned (the work's owner went): the first of the waiters runs it again.
        }
        m_running = true;
        m_result.reset();
        m_failure = nullptr;
        const Ending ending(*this);
        try {
            m_result = co_await operation();
        } catch (const std::exception &) {
            m_failure = std::current_exception();
            throw;
        }
        co_return T(*m_result);
    }

private:
    /** Ends a run on every way out of it, a throw included, and wakes the waiters. */
    struct Ending
    {
        explicit Ending(InFlight &shared) : shared(shared) {}
        ~Ending()
        {
            shared.m_running = false;
            Q_EMIT shared.m_signal->finished();
        }
        InFlight &shared;
    };

    bool m_running = false;
    std::optional<T> m_result;
    std::exception_ptr m_failure;
    std::unique_ptr<InFlightSignal> m_signal = std::make_unique<InFlightSignal>();
    TaskScope m_tasks;
};

#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

/** @brief Ends a `waitForSignal` once: with true when the signal came, false at the time limit. */
class SignalWaiter : public QObject
{
    Q_OBJECT
public:
    explicit SignalWaiter(std::chrono::milliseconds limit)
    {
        // The limit's timer goes with the waiter: a wait that ended leaves nothing running behind.
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(false); });
        m_limit.start(limit);
    }

    void finish(bool signalled)
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT finished(signalled);
    }
Q_SIGNALS:
    void finished(bool signalled);

private:
    QTimer m_limit;
    bool m_finished = false;
};

/**
 * Waits until `sender` emits `signal` or `limit` has passed; true when the signal came.
 *
 * QCoro's own time-limited signal wait can resume a finished coroutine when the signal and the
 * time limit meet in the same turn of the event loop; this wait has exactly one way to end.
 */
template<typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender *sender, Signal signal, std::chrono::milliseconds limit)
{
    auto waiter = std::make_unique<SignalWaiter>(limit);
    SignalWaiter *raw = waiter.get();
    QObject::connect(sender, signal, raw, [raw] { raw->finish(true); });
    const auto signalled = co_await qCoro(raw, &SignalWaiter::finished);
    co_return signalled;
}

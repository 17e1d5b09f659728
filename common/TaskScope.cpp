/*
 * Ends the pending waits of a scope and decides, for each one, whether the result or the
 * cancellation reaches the coroutine. Both ways lead to Slot::resumeWith, where the first call
 * wins. Signal waits add a helper object that turns the signal, the time limit or the sender's end
 * into one outcome.
 */
#include "TaskScope.h"

#include <algorithm>

TaskScope::~TaskScope()
{
    // Every wait ends here; a coroutine unwinding meanwhile may end another of them, or none.
    m_ending = true;
    // The list is read afresh on each turn, because a resumed coroutine may remove other slots as
    // it unwinds.
    while (!m_waiting.empty()) {
        Slot *slot = m_waiting.back();
        m_waiting.pop_back();
        // The slot has left the list already; without a scope, resumeWith does not try to remove
        // it again.
        slot->scope = nullptr;
        slot->resumeWith(true);
    }
}

void TaskScope::add(Slot *slot)
{
    slot->scope = this;
    m_waiting.push_back(slot);
}

void TaskScope::remove(Slot *slot)
{
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), slot), m_waiting.end());
    slot->scope = nullptr;
}

void TaskScope::Slot::resumeWith(bool cancel)
{
    if (done)
        return;
    done = true;
    // A result that arrives while the owner is going is as good as none.
    cancelled = cancel || (scope && scope->m_ending);
    if (scope)
        scope->remove(this);
    // Empty when the work ended inside await_suspend, before the handle was stored; await_suspend
    // then sees `done` and goes on without suspending.
    if (const std::coroutine_handle<> resumed = std::exchange(waiting, {}))
        resumed.resume();
}

TaskScope::Wait<void> TaskScope::sleep(std::chrono::milliseconds stated)
{
    return Wait<void>(*this, Delays::sleep(stated));
}

TaskScope::SignalWaiter::SignalWaiter(QObject *sender, std::chrono::milliseconds limit)
{
    connect(sender, &QObject::destroyed, this, [this] { finish(false); });
    if (limit.count() < 0)
        return;
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { finish(false); });
    m_limit.start(limit);
}

void TaskScope::SignalWaiter::finish(bool signalled)
{
    // Tests whether an outcome is set, not what it is: after finish(false) a late signal changes
    // nothing.
    if (m_signalled)
        return;
    m_signalled = signalled;
    m_limit.stop();
    // With `this` as context, the queued call is dropped if the waiter is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] {
            if (const std::coroutine_handle<> resumed = std::exchange(m_waiting, {}))
                resumed.resume();
        },
        Qt::QueuedConnection);
}

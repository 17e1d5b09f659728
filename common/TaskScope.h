#pragma once

#include "Delays.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

/**
 * @brief The waits of one object's coroutines, owned by that object: once it is gone, none of
 * them resumes into it.
 *
 * QCoro never cancels a coroutine: a dropped Task detaches, and the coroutine resumes whenever
 * the reply, timer or signal it waits for arrives, also after the object whose members it uses
 * is gone. So each object that runs coroutines (a holder, a screen's logic, the request
 * pipeline, the channel's client, a store) has a `TaskScope` as its last member and makes every
 * wait through it; starting work is calling the coroutine, as anywhere with QCoro:
 *
 *     const auto picked = co_await m_tasks(m_navigator.openScreen(…));  // another object's work
 *     co_await m_tasks.sleep(1s);                                        // a pause (Delays-scaled)
 *     co_await m_tasks.signal(this, &X::finished, limit);                // true: the signal came
 *
 * Being the last member, the scope goes first. Its destructor ends every wait still pending by
 * throwing `TaskScope::Cancelled` into the coroutine that waits, right away, while the owner's
 * other members still exist. That coroutine takes no further step: it unwinds, its locals are
 * destroyed (and with them the waits of their own scopes, such as an HTTP exchange's), and every
 * coroutine awaiting it unwinds in turn, so the whole chain has ended and freed its frames before
 * the destructor returns. The other object's work behind a wait goes on without this owner; its
 * result is dropped when it comes.
 *
 * Why this way: destroying a suspended coroutine by hand is unsafe while the thing it waits for
 * still holds its handle, and letting the waits of a gone owner never end would keep every frame
 * above them for good. Here each suspended coroutine is held only by its scope, which always
 * resumes it exactly once. `Cancelled` is no `std::exception`, so handlers of failures let it
 * pass; a coroutine must not catch `...`.
 *
 * Objects that live in the registry end together (`Registry::clear`), so a holder may await the
 * work of the layers below it directly: whatever that work waits for belongs to a scope that ends
 * in the same clearing. A screen's logic goes while the holders stay, so it awaits everything
 * through its scope.
 */
class TaskScope
{
public:
    /** Thrown into a coroutine whose wait ended because its owner is gone. */
    struct Cancelled
    {
    };

    TaskScope() = default;
    TaskScope(const TaskScope &) = delete;
    TaskScope &operator=(const TaskScope &) = delete;
    ~TaskScope();

private:
    /** One coroutine waiting through this scope; resumed exactly once, by the result or the end of the scope. */
    class Slot
    {
    public:
        virtual ~Slot() = default;
        void resumeWith(bool cancelled);

        TaskScope *scope = nullptr;
        std::coroutine_handle<> waiting;
        bool done = false;
        bool cancelled = false;
        std::exception_ptr failure;
    };

    template<typename T>
    struct ValueSlot final : Slot
    {
        using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
        std::optional<Value> value;
    };

    /** Carries the work's result, or its failure, to the slot; the slot decides whether anyone still waits. */
    template<typename T>
    static QCoro::Task<> relay(QCoro::Task<T> work, std::shared_ptr<ValueSlot<T>> slot)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await work;
                slot->value.emplace();
            } else {
                auto result = co_await work;
                slot->value.emplace(std::move(result));
            }
        } catch (...) {
            // Also the `Cancelled` of a scope further down: it ends this wait the same way.
            slot->failure = std::current_exception();
        }
        slot->resumeWith(false);
    }

    void add(Slot *slot);
    void remove(Slot *slot);

    std::vector<Slot *> m_waiting;
    bool m_ending = false;

public:
    /** The awaitable of one wait through a scope. */
    template<typename T>
    class Wait
    {
    public:
        Wait(TaskScope &scope, QCoro::Task<T> work)
            : m_scope(scope), m_work(std::move(work)), m_slot(std::make_shared<ValueSlot<T>>())
        {
        }
        Wait(Wait &&) noexcept = default;
        ~Wait()
        {
            if (m_slot && m_slot->scope)
                m_slot->scope->remove(m_slot.get());
        }

        bool await_ready() const noexcept { return false; }

        bool await_suspend(std::coroutine_handle<> waiting)
        {
            if (m_scope.m_ending) {
                m_slot->cancelled = true;
                return false;
            }
            relay(std::move(m_work), m_slot);
            if (m_slot->done)
                return false; // the work had already ended: go on at once
            m_slot->waiting = waiting;
            m_scope.add(m_slot.get());
            return true;
        }

        T await_resume()
        {
            if (m_slot->cancelled)
                throw Cancelled();
            if (m_slot->failure)
                std::rethrow_exception(m_slot->failure);
            if constexpr (!std::is_void_v<T>)
                return std::move(*m_slot->value);
        }

    private:
        TaskScope &m_scope;
        QCoro::Task<T> m_work;
        std::shared_ptr<ValueSlot<T>> m_slot;
    };

    /** Waits for another object's work; its result, or its failure rethrown. */
    template<typename T>
    [[nodiscard]] Wait<T> operator()(QCoro::Task<T> work)
    {
        return Wait<T>(*this, std::move(work));
    }

    /** Waits the stated duration (scaled, see `Delays`). */
    [[nodiscard]] Wait<void> sleep(std::chrono::milliseconds stated);

    /**
     * Waits until `sender` emits `signal` (true), or `limit` has passed or the sender is gone
     * (false); a negative limit waits without one.
     */
    template<typename Sender, typename Signal>
    [[nodiscard]] Wait<bool> signal(Sender *sender, Signal signal, std::chrono::milliseconds limit = std::chrono::milliseconds(-1))
    {
        return Wait<bool>(*this, signalOrLimit(sender, signal, limit));
    }

private:
    /**
     * Ends a signal wait once: with true when the signal came, false at the limit or when the
     * sender went. The waiting coroutine resumes from the event loop, never inside the sender's
     * own signal.
     */
    class SignalWaiter : public QObject
    {
    public:
        SignalWaiter(QObject *sender, std::chrono::milliseconds limit);
        void finish(bool signalled);

        struct Ended
        {
            SignalWaiter &waiter;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { waiter.m_waiting = waiting; }
            bool await_resume() const noexcept { return *waiter.m_signalled; }
        };
        Ended ended() { return Ended{*this}; }

    private:
        QTimer m_limit;
        std::optional<bool> m_signalled;
        std::coroutine_handle<> m_waiting;
    };

    template<typename Sender, typename Signal>
    static QCoro::Task<bool> signalOrLimit(Sender *sender, Signal signal, std::chrono::milliseconds limit)
    {
        auto waiter = std::make_unique<SignalWaiter>(sender, limit);
        SignalWaiter *raw = waiter.get();
        QObject::connect(sender, signal, raw, [raw] { raw->finish(true); });
        const bool signalled = co_await raw->ended();
        co_return signalled;
    }
};

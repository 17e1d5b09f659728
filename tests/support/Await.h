#pragma once

#include <QCoro/QCoroTask>

#include <optional>

/** Runs the event loop until the task has finished and gives its result (any result type). */
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::waitFor([&]() -> QCoro::Task<> { result.emplace(co_await task); }());
    return std::move(*result);
}

/** Runs the event loop until the task has finished. */
inline void await(QCoro::Task<> task)
{
    QCoro::waitFor(task);
}

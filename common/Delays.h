#pragma once

#include <QCoro/QCoroTask>

#include <QtGlobal>

#include <chrono>
#include <functional>

/**
 * @brief The one seam for every delay and time limit of the client.
 *
 * Code always states the real duration; tests shrink all of them at once with `setScale`, so
 * that a 6-second time limit or a 1-second label timer runs in a few milliseconds.
 */
namespace Delays {

/** The duration to actually wait for a stated duration. */
std::chrono::milliseconds scaled(std::chrono::milliseconds stated);
/** Waits the stated duration (scaled). */
QCoro::Task<> sleep(std::chrono::milliseconds stated);
/** Tests only: 1.0 is real time, 0.01 makes every delay a hundred times shorter. */
void setScale(double scale);

} // namespace Delays

/** @brief The one seam for "now". */
namespace Clock {

/** Milliseconds since 1970-01-01 00:00 UTC. */
qint64 nowMs();
/** Tests only: a fixed or stepping clock; an empty function restores the system clock. */
void setSource(std::function<qint64()> source);

} // namespace Clock

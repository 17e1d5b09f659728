/*
 * Keeps a process-wide scale for waits and a replaceable clock.
 */
#include "Delays.h"

#include <QCoroTimer>
#include <QDateTime>

#include <cmath>

namespace {
double g_scale = 1.0;
std::function<qint64()> g_clock;
} // namespace

namespace Delays {

std::chrono::milliseconds scaled(std::chrono::milliseconds stated)
{
    if (g_scale == 1.0)
        return stated;
    // Rounded rather than cut: 10 ms at a scale of 0.25 gives 2.5 and becomes 3.
    return std::chrono::milliseconds(std::llround(double(stated.count()) * g_scale));
}

QCoro::Task<> sleep(std::chrono::milliseconds stated)
{
    co_await QCoro::sleepFor(scaled(stated));
}

void setScale(double scale)
{
    g_scale = scale;
}

} // namespace Delays

namespace Clock {

qint64 nowMs()
{
    return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch();
}

void setSource(std::function<qint64()> source)
{
    // An empty function brings the system clock back.
    g_clock = std::move(source);
}

} // namespace Clock

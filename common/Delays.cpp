#include "Delays.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QTimer>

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
    return std::chrono::milliseconds(std::llround(double(stated.count()) * g_scale));
}

QCoro::Task<> sleep(std::chrono::milliseconds stated)
{
    // QCoro::sleepFor's coarse timer may fire up to 5 % early; a stated wait is a lower bound.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(scaled(stated));
    co_await qCoro(timer).waitForTimeout();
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
    g_clock = std::move(source);
}

} // namespace Clock

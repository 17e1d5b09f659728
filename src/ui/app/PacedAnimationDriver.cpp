/*
 * Drives animations from a precise timer with a fixed interval, which starts after the base driver
 * and stops before it.
 */
#include "PacedAnimationDriver.h"

PacedAnimationDriver::PacedAnimationDriver(std::chrono::milliseconds interval, QObject *parent) : QAnimationDriver(parent)
{
    m_ticks.setTimerType(Qt::PreciseTimer);
    m_ticks.setInterval(interval);
    connect(&m_ticks, &QTimer::timeout, this, &QAnimationDriver::advance);
}

void PacedAnimationDriver::start()
{
    QAnimationDriver::start();
    m_ticks.start();
}

void PacedAnimationDriver::stop()
{
    m_ticks.stop();
    QAnimationDriver::stop();
}

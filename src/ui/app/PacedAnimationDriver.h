#pragma once

#include <QAbstractAnimation>
#include <QTimer>

#include <chrono>

/**
 * @brief Advances every animation of the process at a set pace instead of the display's rate.
 *
 * Where frames are drawn by the processor, each animation frame costs a redraw of what moved;
 * the client's animations are slow decorations that look the same at a lower pace. The driver
 * ticks only while an animation runs.
 */
class PacedAnimationDriver : public QAnimationDriver
{
public:
    explicit PacedAnimationDriver(std::chrono::milliseconds interval, QObject *parent = nullptr);

protected:
    void start() override;
    void stop() override;

private:
    QTimer m_ticks;
};

#pragma once

#include "TaskScope.h"
#include "TrafficHistory.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

class ConnectSwitch;
class VpnBridge;

/**
 * @brief What the tunnel carries: asks the tunnel service for its byte counts once a second
 * and keeps the rates of the last minute.
 *
 * It asks only while the tunnel is connected and at least one view that shows the counts can
 * be seen; otherwise no timer runs at all. A disconnect forgets the counts.
 */
class TrafficMeter : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{1000};

    TrafficMeter(VpnBridge &bridge, ConnectSwitch &connectSwitch, QObject *parent = nullptr);

    /** A view that shows the counts can be seen (`watching`) or not; a destroyed view counts as not. */
    void watch(const QObject *view, bool watching);
    bool polling() const { return m_timer.isActive(); }
    const TrafficHistory &history() const { return m_history; }

Q_SIGNALS:
    /** New counts arrived, or they were forgotten. */
    void changed();

private:
    void follow();
    QCoro::Task<> poll();

    VpnBridge &m_bridge;
    ConnectSwitch &m_switch;
    QSet<const QObject *> m_views;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_asking = false;
    TrafficHistory m_history;
    TaskScope m_tasks;
};

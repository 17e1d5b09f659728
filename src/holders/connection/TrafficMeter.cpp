#include "TrafficMeter.h"

#include "ConnectSwitch.h"
#include "tunnel/VpnBridge.h"

TrafficMeter::TrafficMeter(VpnBridge &bridge, ConnectSwitch &connectSwitch, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_switch(connectSwitch)
{
    m_clock.start();
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &TrafficMeter::poll);
    connect(&m_switch, &ConnectSwitch::stateChanged, this, &TrafficMeter::follow);
}

void TrafficMeter::watch(const QObject *view, bool watching)
{
    if (watching && !m_views.contains(view)) {
        m_views.insert(view);
        connect(view, &QObject::destroyed, this, [this, view] { watch(view, false); });
    } else if (!watching && m_views.remove(view)) {
        disconnect(view, &QObject::destroyed, this, nullptr);
    }
    follow();
}

void TrafficMeter::follow()
{
    const bool wanted = m_switch.isConnected() && !m_views.isEmpty();
    if (!m_switch.isConnected() && m_history.counts()) {
        m_history.clear();
        Q_EMIT changed();
    }
    if (wanted == m_timer.isActive())
        return;
    if (wanted) {
        m_timer.start();
        poll(); // the first counts at once, the first rates a second later
    } else {
        m_timer.stop();
    }
}

QCoro::Task<> TrafficMeter::poll()
{
    // A slow service gets no second question before it answered the first.
    if (m_asking)
        co_return;
    m_asking = true;
    auto asking = m_bridge.getTraffic();
    const auto counts = co_await m_tasks(std::move(asking));
    m_asking = false;
    // Counts that arrive after a disconnect belong to a tunnel that is gone.
    if (!counts || !m_switch.isConnected())
        co_return;
    m_history.add(*counts, m_clock.elapsed());
    Q_EMIT changed();
}

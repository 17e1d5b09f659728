/*
 * Runs the tunnel on one Asio thread, to which the service's calls are posted as handlers. A start
 * first stops the running tunnel, then creates the new client, opens its proxies and dials, while
 * the caller waits on a future for the outcome of the proxies. A stop ends the client or, when
 * there is none, the kill switch that recallBlock found. The client and that leftover block belong
 * to the engine's thread; the pointer to the traffic counts and its start time belong to the
 * caller's.
 */
#include "TunnelEngine.h"

#include <future>

// The work guard keeps run() from returning while no handler is pending; without it the thread
// would end before the first start.
TunnelEngine::TunnelEngine() : m_work(asio::make_work_guard(m_io)), m_thread([this] { m_io.run(); }) {}

TunnelEngine::~TunnelEngine()
{
    stop();
    m_work.reset();
    asio::post(m_io, [this] { m_io.stop(); });
    m_thread.join();
}

std::string TunnelEngine::start(TunnelSettings settings, StatusReport report)
{
    m_traffic = std::make_shared<wire::TrafficCount>();
    m_trafficSince = std::chrono::system_clock::now();
    auto opened = std::make_shared<std::promise<std::string>>();
    auto answer = opened->get_future();
    auto open = [this, opened, settings = std::move(settings), report = std::move(report), traffic = m_traffic]() mutable {
        m_blocking = false;
        // Dropped without end(), so the old block holds until the helper hears from the new
        // tunnel.
        m_leftBlock.reset(); // the new tunnel's capture or stop replaces it in the helper
        auto reportBlocking = [this, report = std::move(report)](TunnelState state, const std::string &error) {
            m_blocking = m_client && m_client->blocking();
            report(state, error);
        };
        try {
            m_client = std::make_shared<TunnelClient>(m_io, std::move(settings), std::move(reportBlocking), std::move(traffic));
        } catch (const std::exception &) {
            opened->set_value("The tunnel service cannot set up secure connections");
            return;
        }
        std::string error = m_client->listen();
        if (error.empty()) {
            m_client->connect();
        } else {
            // A client whose proxies failed to open is stopped before release, and the caller gets
            // the error text.
            m_client->stop();
            m_client.reset();
        }
        // Set once dialling has begun, not once it has succeeded; later changes arrive through the
        // report.
        opened->set_value(std::move(error));
    };
    asio::post(m_io, [this, open = std::move(open)]() mutable {
        // The running tunnel is undone first, so that the network helper never sees the new
        // tunnel's capture before the old one's removal.
        if (const auto running = std::move(m_client))
            running->stop(std::move(open));
        else
            open();
    });
    return answer.get();
}

void TunnelEngine::stop()
{
    m_traffic.reset();
    m_trafficSince = {};
    // The handler shares the promise, so one that finishes after the time limit still has a
    // promise to set.
    auto stopped = std::make_shared<std::promise<void>>();
    auto done = stopped->get_future();
    asio::post(m_io, [this, stopped] {
        m_blocking = false;
        if (const auto running = std::move(m_client))
            running->stop([stopped] { stopped->set_value(); });
        else if (const auto left = std::move(m_leftBlock))
            left->end(true, [stopped] { stopped->set_value(); });
        else
            stopped->set_value();
    });
    done.wait_for(stopTimeLimit);
}

void TunnelEngine::recallBlock(std::string helperSocket, std::function<void()> found)
{
    asio::post(m_io, [this, helperSocket = std::move(helperSocket), found = std::move(found)]() mutable {
        auto left = std::make_shared<FullDeviceSession>(m_io, std::move(helperSocket));
        left->recall([this, left, found = std::move(found)](bool blocking) {
            if (!blocking || m_client)
                return; // a tunnel started meanwhile: its own start or stop settles the helper
            m_leftBlock = left;
            m_blocking = true;
            found();
        });
    });
}

bool TunnelEngine::blocking() const
{
    return m_blocking;
}

TrafficReading TunnelEngine::traffic() const
{
    if (!m_traffic)
        return {};
    return {m_traffic->sent.load(std::memory_order_relaxed), m_traffic->received.load(std::memory_order_relaxed), m_trafficSince};
}

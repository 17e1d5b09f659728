#include "TunnelEngine.h"

#include <future>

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
    std::promise<std::string> opened;
    asio::post(m_io, [this, &opened, settings = std::move(settings), report = std::move(report), traffic = m_traffic]() mutable {
        if (const auto running = std::move(m_client))
            running->stop();
        try {
            m_client = std::make_shared<TunnelClient>(m_io, std::move(settings), std::move(report), std::move(traffic));
        } catch (const std::exception &) {
            opened.set_value("The tunnel service cannot set up secure connections");
            return;
        }
        std::string error = m_client->listen();
        if (error.empty()) {
            m_client->connect();
        } else {
            m_client->stop();
            m_client.reset();
        }
        opened.set_value(std::move(error));
    });
    return opened.get_future().get();
}

void TunnelEngine::stop()
{
    m_traffic.reset();
    m_trafficSince = {};
    std::promise<void> stopped;
    asio::post(m_io, [this, &stopped] {
        if (const auto running = std::move(m_client))
            running->stop();
        stopped.set_value();
    });
    stopped.get_future().wait();
}

TrafficReading TunnelEngine::traffic() const
{
    if (!m_traffic)
        return {};
    return {m_traffic->sent.load(std::memory_order_relaxed), m_traffic->received.load(std::memory_order_relaxed), m_trafficSince};
}

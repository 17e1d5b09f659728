#pragma once

#include "TunnelClient.h"

#include <asio/executor_work_guard.hpp>

#include <chrono>
#include <thread>

/** The byte counts of the tunnel of the last start, and when that start was. */
struct TrafficReading
{
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::chrono::system_clock::time_point since{}; ///< the epoch when no tunnel was started yet or the last one was stopped
};

/**
 * @brief The thread that carries the tunnel's traffic. The service's event loop hands it
 * "start" and "stop"; at most one tunnel runs, and a new start replaces it.
 */
class TunnelEngine
{
public:
    TunnelEngine();
    ~TunnelEngine();
    TunnelEngine(const TunnelEngine &) = delete;
    TunnelEngine &operator=(const TunnelEngine &) = delete;

    /**
     * Stops the running tunnel, opens the new one's proxies and starts dialling; waits only for
     * the proxies. An error text a user can act on, or empty. `report` runs on the engine's thread.
     */
    std::string start(TunnelSettings settings, StatusReport report);
    /** Stops the running tunnel, if any, and waits until it is stopped. */
    void stop();
    /** What the tunnel of the last start has carried; zeros after a stop. */
    TrafficReading traffic() const;

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    std::shared_ptr<TunnelClient> m_client; ///< touched only on the engine's thread
    // Replaced by each start and stop, on the caller's thread; the engine's thread only adds to the counts.
    std::shared_ptr<wire::TrafficCount> m_traffic;
    std::chrono::system_clock::time_point m_trafficSince{};
};

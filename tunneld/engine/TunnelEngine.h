#pragma once

#include "FullDeviceSession.h"
#include "TunnelClient.h"

#include <asio/executor_work_guard.hpp>

#include <atomic>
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
    /**
     * Stops the running tunnel, if any, lifting full-device mode and its kill switch, and waits
     * until it is stopped (at most `stopTimeLimit`).
     */
    void stop();
    /**
     * Learns from the network helper whether a kill switch left by a service that went away
     * holds; if so, `blocking` says it and the next stop lifts it. `found` runs on the engine's
     * thread, only then.
     */
    void recallBlock(std::string helperSocket, std::function<void()> found);
    /** The last tunnel failed in full-device mode and its kill switch holds until a stop or start. */
    bool blocking() const;

    static constexpr auto stopTimeLimit = std::chrono::seconds(6);
    /** What the tunnel of the last start has carried; zeros after a stop. */
    TrafficReading traffic() const;

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    std::shared_ptr<TunnelClient> m_client; ///< touched only on the engine's thread
    std::shared_ptr<FullDeviceSession> m_leftBlock; ///< a kill switch an earlier service left; engine's thread
    // Replaced by each start and stop, on the caller's thread; the engine's thread only adds to the counts.
    std::shared_ptr<wire::TrafficCount> m_traffic;
    std::chrono::system_clock::time_point m_trafficSince{};
    std::atomic_bool m_blocking{false}; ///< written on the engine's thread before each status report
};

#pragma once

#include "TunnelClient.h"

#include <asio/executor_work_guard.hpp>

#include <thread>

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

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    std::shared_ptr<TunnelClient> m_client; ///< touched only on the engine's thread
};

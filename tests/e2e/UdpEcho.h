#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

/**
 * @brief A UDP echo on 127.0.0.1 (any free port) on a thread of its own, so that tests that
 * block on a peer still get their datagrams back. Counts what it received.
 */
class UdpEcho
{
public:
    /** On `port`, or any free one. */
    explicit UdpEcho(std::uint16_t port = 0);
    ~UdpEcho();
    UdpEcho(const UdpEcho &) = delete;
    UdpEcho &operator=(const UdpEcho &) = delete;

    /** 0 when it could not bind. */
    std::uint16_t port() const { return m_port; }
    int received() const { return m_received; }

private:
    void run();

    int m_socket = -1;
    std::uint16_t m_port = 0;
    std::atomic_int m_received{0};
    std::atomic_bool m_stopping{false};
    std::thread m_thread;
};

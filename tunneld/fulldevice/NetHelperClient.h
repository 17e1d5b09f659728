#pragma once

#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

/** The TUN device the helper made for this user, or why there is none. */
struct CaptureDevice
{
    int descriptor = -1; ///< owned by the receiver; -1 on failure
    std::string name;
    std::string error; ///< a text a user can act on; empty on success
};

/**
 * @brief The tunnel service's side of `tarnwick-netd`, the privileged helper that sets up and
 * tears down full-device mode: one line per request, one line per answer, the TUN's descriptor
 * passed along with the answer to "up" (docs/full-device.md).
 *
 * One request at a time; each opens its own connection, so the helper, started on demand, sees
 * who asks each time. Answers are bounded and checked; a helper that is absent, refuses or says
 * something else ends in an error text. Lives on the engine's Asio thread.
 */
class NetHelperClient : public std::enable_shared_from_this<NetHelperClient>
{
public:
    NetHelperClient(asio::any_io_executor executor, std::string socketPath);

    /**
     * Routes everything but the relay's link into a new TUN device, blocking the rest while
     * `killSwitch` holds, and redirects its new TCP connections to the listeners on 127.0.0.1
     * and ::1 at `tcpPort4` and `tcpPort6` (0: none). The connection stays open while the capture
     * runs: the helper keeps the kill switch after it closes unexpectedly, and lifts nothing else.
     */
    void up(const std::string &relayAddress, std::uint16_t relayPort, bool killSwitch, std::uint16_t tcpPort4, std::uint16_t tcpPort6,
            std::function<void(CaptureDevice)> done);
    /** Lifts the capture and the kill switch; `done` gets an error text or empty. */
    void down(std::function<void(std::string error)> done);
    /** Whether a kill switch holds without a capture (its tunnel service went away); `done` gets the answer. */
    void isBlocking(std::function<void(bool blocking)> done);
    /** Closes the connection of "up" without lifting anything: the kill switch stays. */
    void abandon();

    /** Longest answer line the helper may send. */
    static constexpr std::size_t maxLine = 512;
    /** "up" may wait for the user to give a password to the system's authentication dialog. */
    static constexpr auto upTimeLimit = std::chrono::seconds(60);
    static constexpr auto downTimeLimit = std::chrono::seconds(5);

private:
    struct Exchange;
    /** `done` gets the answer line (empty: the helper cannot be reached) and any descriptor passed. */
    void ask(std::string request, std::chrono::seconds timeLimit, std::function<void(std::string answer, int descriptor)> done);
    void readAnswer(const std::shared_ptr<Exchange> &exchange);

    asio::any_io_executor m_executor;
    std::string m_socketPath;
    std::shared_ptr<Exchange> m_held; ///< the exchange of the running "up"
};

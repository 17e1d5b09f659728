#pragma once

#include "MuxLink.h"

class FullDeviceSession;
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** What one "start" asks of the tunnel, taken from the checked configuration. */
struct TunnelSettings
{
    std::string remoteHost;
    std::uint16_t remotePort = 0;
    std::uint16_t socksPort = 0;
    std::uint16_t httpPort = 0;
    wire::Hello credentials; ///< device, code, time and sign; the session is added by the tunnel
    std::string extraCaPem;  ///< a CA the server's certificate may chain to, besides the system's
    std::chrono::milliseconds requestTimeLimit{30000};
    std::chrono::milliseconds connectTimeLimit{10000};
    std::chrono::milliseconds keepAlive{15000};
    /** Full-device mode: every application's traffic through the tunnel, not only the proxies'. */
    bool fullDevice = false;
    /** In full-device mode: nothing goes out while the tunnel is down, until the user stops it. */
    bool killSwitch = true;
    std::string netHelperSocket = "/run/tarnwick-netd.sock";
};

/**
 * Opens a stream on `link` to `target` for a local `socket`. Once the relay connected the target,
 * `toLocal` is written to the socket and `toRemote` sent into the stream first; otherwise what
 * `refusal` makes of the reason is written to the socket, which is then reset.
 */
void openStream(const std::shared_ptr<wire::MuxLink> &link, const wire::Target &target, asio::ip::tcp::socket socket, std::string toLocal,
                std::string toRemote, std::function<std::string(wire::OpenFailure)> refusal);

enum class TunnelState { Disconnected, Connecting, Connected };
/** A status change; `error` is empty unless the tunnel failed or ended on its own. */
using StatusReport = std::function<void(TunnelState state, const std::string &error)>;

/**
 * @brief The tunnel service's side of one tunnel: the local SOCKS5 and HTTP proxies on
 * 127.0.0.1 and the authenticated link to the relay that carries their connections.
 *
 * The first link is admitted with the configuration's signature and yields a session; when the
 * last link drops, the tunnel dials again at once with that session, so a tunnel keeps running
 * for as long as the relay keeps the session. Connections beyond one link's stream cap get
 * further links of the same session, up to a few, dialled before they are needed; one left
 * idle goes once the others have room to spare. Lives on the engine's Asio thread.
 */
class TunnelClient : public std::enable_shared_from_this<TunnelClient>
{
public:
    /** `traffic` counts what the tunnel's streams carry, across its redials. */
    TunnelClient(asio::io_context &io, TunnelSettings settings, StatusReport report, std::shared_ptr<wire::TrafficCount> traffic);

    /** Opens both proxies; an error text a user can act on, or empty. */
    std::string listen();
    /** Dials the relay; reports connected or disconnected with the reason. */
    void connect();
    /**
     * Closes the proxies, the link and every connection, and lifts full-device mode with its
     * kill switch, also one left from a failure; reports nothing. `stopped` runs when all is undone.
     */
    void stop(std::function<void()> stopped = {});
    /** The tunnel failed in full-device mode and its kill switch holds. */
    bool blocking() const;

    /**
     * Runs `use` with an open link that has room for a stream, at once or once one is up; with
     * null when there is none and none can come.
     */
    void withLink(std::function<void(std::shared_ptr<wire::MuxLink>)> use);
    const TunnelSettings &settings() const { return m_settings; }

private:
    struct Dial;
    void acceptOn(asio::ip::tcp::acceptor &acceptor, bool socks);
    /** Dials the relay: for the tunnel's first link or after the last one dropped, or `extra` for more room. */
    void dial(bool extra = false);
    void admitted(std::unique_ptr<wire::TlsSocket> tls, const std::string &session, bool extra);
    void extraLinkFailed(const std::string &error);
    void linkLost();
    /**
     * Dials one more link while the open ones run short of room, and closes one left idle
     * while the others have plenty, so that a load at the edge of a link does not flap.
     */
    void balanceLinks();
    void fail(const std::string &error);
    /** Closes the proxies, the link and every connection. */
    void shutDown();
    void releaseWaiters(const std::shared_ptr<wire::MuxLink> &link);
    std::string serverName() const;

    asio::io_context &m_io;
    TunnelSettings m_settings;
    StatusReport m_report;
    std::shared_ptr<wire::TrafficCount> m_traffic;
    asio::ssl::context m_tls;
    asio::ip::tcp::acceptor m_socksAcceptor;
    asio::ip::tcp::acceptor m_httpAcceptor;
    std::vector<std::shared_ptr<wire::MuxLink>> m_links;
    std::shared_ptr<FullDeviceSession> m_fullDevice;
    std::string m_session;
    std::string m_endedBecause;
    std::vector<std::function<void(std::shared_ptr<wire::MuxLink>)>> m_waiters;
    std::vector<std::chrono::steady_clock::time_point> m_redials;
    /** An extra link is being dialled; the connections that need it wait in `m_waiters`. */
    bool m_extraDialing = false;
    /** After a failed extra link, none is tried before this. */
    std::chrono::steady_clock::time_point m_noExtraLinkUntil;
    bool m_stopped = false;
    bool m_connected = false;
};

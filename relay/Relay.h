#pragma once

#include "HostResolver.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace relay {

/** The answer to "does this device have an active subscription"; call it once, from any thread. */
using SubscriptionAnswer = std::function<void(bool active)>;
/**
 * The relay's question to its host, asked on the relay's thread at every handshake and again
 * every `RelaySettings::subscriptionRecheck` for each running session.
 */
using SubscriptionCheck = std::function<void(const std::string &deviceId, SubscriptionAnswer answer)>;

struct RelaySettings
{
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 0; ///< 0: any free port (see `Relay::port`)
    /** The address clients' configurations name as remote_ip; empty: `listenAddress`. */
    std::string publicHost;
    /** The port configurations name as remote_port (behind a port forward); 0: the listening port. */
    std::uint16_t publicPort = 0;
    std::string certificateChainPem;
    std::string privateKeyPem;
    std::string codeKey;
    std::string signKey;
    std::chrono::seconds maxClockSkew{120};
    /**
     * Streams may reach the relay's own machine and private networks (see `TargetPolicy`).
     * Only for relays on loopback whose clients' targets are local too: the sandbox and tests.
     */
    bool allowPrivateTargets = false;
    /** How long a new connection may take to start its TLS handshake. */
    std::chrono::milliseconds helloTimeLimit{3000};
    /** How long a new connection may take from accept to Welcome. */
    std::chrono::milliseconds handshakeTimeLimit{10000};
    /**
     * Connections between accept and Welcome, in all and per source address; a new one over
     * either cap takes the place of the oldest one under it.
     */
    std::size_t maxHandshakes = 256;
    std::size_t maxHandshakesPerAddress = 16;
    std::size_t maxSessions = 10000;
    /** Over this, a device's oldest session without a link gives way; if all have links, Busy. */
    std::size_t maxSessionsPerDevice = 8;
    /**
     * Open links of one session, and of all a device's sessions; one more is refused (Busy).
     * A client holds one link, and up to six while its streams need more than one link's
     * cap: the margin covers links its network dropped that the relay has not yet noticed.
     */
    std::size_t maxLinksPerSession = 8;
    std::size_t maxLinksPerDevice = 16;
    std::chrono::milliseconds connectTimeLimit{10000};
    /** Clients may open datagram associations (UDP); without, the relay's feature answer says it carries none. */
    bool carryDatagrams = true;
    /** An association that carries no datagram either way for this long ends. */
    std::chrono::milliseconds datagramIdleLimit{120000};
    std::chrono::milliseconds subscriptionRecheck{60000};
    /** How long a session outlives its last link, for a client that reconnects. */
    std::chrono::milliseconds sessionGrace{600000};
    std::chrono::milliseconds keepAlive{15000};
    /** How target names are looked up; empty: the system's resolver. */
    NameLookup lookup;
    /**
     * Where streams to `wire::resolverHost` port 53 go, whatever the target policy says: the DNS
     * server the relay itself uses. Empty: the first nameserver of /etc/resolv.conf.
     */
    std::string resolverAddress;
    std::uint16_t resolverPort = 53;
};

/**
 * @brief The remote end of the tunnel: accepts TLS connections, admits a client whose code and
 * signature match the keys and whose device has an active subscription, grants it a session,
 * and connects the streams it opens to their targets. Runs on its own thread.
 */
class Relay
{
public:
    Relay(RelaySettings settings, SubscriptionCheck check);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    /** Opens the listening socket and starts serving; an error text, or empty when it runs. */
    std::string start();
    /** The port it listens on, once started. */
    std::uint16_t port() const;
    /** Closes every connection and stops the thread; also done by the destructor. */
    void stop();

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace relay

#pragma once

#include "Frame.h"
#include "PeerWarnings.h"
#include "Relay.h"
#include "SessionTable.h"
#include "TlsSocket.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

/**
 * @brief Takes each new connection from accept to Welcome: its time limits, the caps on
 * connections still in their first handshake, the TLS handshake, the Hello and its check, the
 * subscription question, and the Welcome that grants a session or refuses.
 *
 * Runs on the relay's thread. Its handlers capture `this`: it must live as long as the
 * io_context's handlers (`Relay::Impl` declares the io_context before it).
 */
class Admission
{
public:
    /** A welcomed connection, to become a link of the session `token`. */
    using Admitted = std::function<void(const std::string &token, std::unique_ptr<wire::TlsSocket> stream)>;

    Admission(const RelaySettings &settings, SessionTable &sessions, PeerWarnings &warnings, AskSubscription askSubscription, Admitted admitted);

    /** Starts the first handshake of a connection accepted from `from`. */
    void arrive(asio::ip::tcp::socket socket, const asio::ip::address &from, asio::ssl::context &tls);

private:
    using Clock = std::chrono::steady_clock;
    struct Arrival;
    using ArrivalPtr = std::shared_ptr<Arrival>;

    void makeRoomFor(const asio::ip::address &from);
    void expireAt(const ArrivalPtr &arrival, Clock::time_point deadline);
    void awaitTlsHello(const ArrivalPtr &arrival);
    void tlsHandshake(const ArrivalPtr &arrival);
    void readHello(const ArrivalPtr &arrival);
    void checkHello(const ArrivalPtr &arrival, const std::vector<std::uint8_t> &payload);
    wire::Refusal verdictOn(const wire::Hello &hello) const;
    void askSubscription(const ArrivalPtr &arrival, wire::Hello hello);
    void admit(const ArrivalPtr &arrival, const wire::Hello &hello);
    /** Refuses the connection with a Welcome that says why; `detail` adds to that for the log. */
    void refuse(const ArrivalPtr &arrival, wire::Refusal why, std::string_view detail = {});
    /** Drops a connection that failed its handshake, which is common enough to be told at debug level only. */
    void drop(const ArrivalPtr &arrival, std::string_view why);
    /** Drops a connection whose peer misbehaved or that makes room for newer ones, with a warning counted against `warnAs`. */
    void warnAndDrop(const ArrivalPtr &arrival, const asio::ip::address &warnAs, std::string_view why);
    void settle(const ArrivalPtr &arrival, bool admitted);

    const RelaySettings &m_settings;
    SessionTable &m_sessions;
    PeerWarnings &m_warnings;
    AskSubscription m_askSubscription;
    Admitted m_admitted;
    /** Unsettled connections, oldest first. */
    std::list<ArrivalPtr> m_arrivals;
};

} // namespace relay

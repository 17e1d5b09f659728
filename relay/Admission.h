#pragma once

#include "Frame.h"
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

    Admission(const RelaySettings &settings, SessionTable &sessions, AskSubscription askSubscription, Admitted admitted);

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
    void refuse(const ArrivalPtr &arrival, wire::Refusal why);
    void settle(const ArrivalPtr &arrival, bool admitted);

    const RelaySettings &m_settings;
    SessionTable &m_sessions;
    AskSubscription m_askSubscription;
    Admitted m_admitted;
    /** Unsettled connections, oldest first. */
    std::list<ArrivalPtr> m_arrivals;
};

} // namespace relay

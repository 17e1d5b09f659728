#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace relay {

/** A name's addresses, or why there are none. */
struct Resolution
{
    asio::error_code error;
    std::vector<asio::ip::tcp::endpoint> endpoints;
};

/** Looks up a host name and blocks until it knows; `systemLookup` unless a test gives another. */
using NameLookup = std::function<Resolution(const std::string &host, std::uint16_t port)>;

/** The system's resolver (getaddrinfo). */
Resolution systemLookup(const std::string &host, std::uint16_t port);

/**
 * @brief Looks up host names on a few threads of its own, so that a slow name holds up only the
 * streams waiting for it. Each owner (a link) has at most `perOwner` lookups running; its
 * further ones wait their turn, so one client cannot take every thread. A lookup cannot be
 * interrupted: a cancelled one that already runs keeps its owner's turn until it returns.
 * Answers arrive on the executor. The threads live on while a lookup blocks them, but hand
 * nothing over once the resolver is stopped.
 */
class HostResolver
{
public:
    /** Held by the caller; `cancelled` set on the executor's thread drops the answer. */
    struct Ticket
    {
        std::atomic_bool cancelled{false};
    };
    using Done = std::function<void(Resolution resolution)>;

    HostResolver(asio::any_io_executor executor, NameLookup lookup, std::size_t threads, std::size_t perOwner);
    ~HostResolver();
    HostResolver(const HostResolver &) = delete;
    HostResolver &operator=(const HostResolver &) = delete;

    /** Looks up `host` for `owner`; `done` runs on the executor unless the ticket was cancelled first. */
    std::shared_ptr<Ticket> resolve(std::uint64_t owner, std::string host, std::uint16_t port, Done done);
    /** Drops every waiting lookup; no answer is handed over after it returns. */
    void stop();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace relay

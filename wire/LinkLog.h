#pragma once

#include <asio.hpp>

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

/**
 * The link's log: lines about the tunnel's links and streams, for a support person who turns
 * debug output on. The program installs a sink once at start-up (the tunnel service and the
 * relays forward to a Qt logging category); without one, or with debug off, no debug line is
 * even formatted. No line carries a session token, a configuration code or sign, a device
 * identifier or payload bytes, and every piece a peer chose is bounded before it gets here.
 */
namespace wire {

/** Where the link's lines go; its functions may be called from any thread at any time. */
struct LogSink
{
    bool (*debugEnabled)();
    void (*debug)(std::string_view line);
    void (*warning)(std::string_view line);
};

/** Installs `sink` for the whole process (it must outlive every link); null: nothing is logged. */
void setLogSink(const LogSink *sink);
const LogSink *logSink();

/** A host and port as people write them: "192.0.2.7:443", "relay.example:443", "[2001:db8::7]:443". */
struct HostAndPort
{
    std::string_view host;
    std::uint16_t port;

    std::string text() const;
};

/** A peer as a log names it, by its address and port. */
std::string endpointText(const asio::ip::tcp::endpoint &endpoint);

namespace detail {

inline void append(std::string &line, std::string_view text)
{
    line += text;
}

inline void append(std::string &line, const HostAndPort &address)
{
    line += address.text();
}

template <std::integral Number>
void append(std::string &line, Number number)
{
    line += std::to_string(number);
}

template <typename... Pieces>
std::string joined(const Pieces &...pieces)
{
    std::string line;
    (append(line, pieces), ...);
    return line;
}

} // namespace detail

/** Writes the pieces (texts, numbers, hosts and ports) as one debug line, if debug lines are wanted. */
template <typename... Pieces>
void logDebug(const Pieces &...pieces)
{
    const LogSink *sink = logSink();
    if (sink && sink->debugEnabled())
        sink->debug(detail::joined(pieces...));
}

/** Writes the pieces (texts, numbers, hosts and ports) as one warning. */
template <typename... Pieces>
void logWarning(const Pieces &...pieces)
{
    if (const LogSink *sink = logSink())
        sink->warning(detail::joined(pieces...));
}

} // namespace wire

#pragma once

#include "Frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/** Readers of what a local application sends to the proxies before its bytes are tunnelled. */
namespace proxy {

enum class Progress { NeedMore, Done, Refused };

/** SOCKS5 (RFC 1928) method negotiation: the client must offer "no authentication". */
struct SocksGreeting
{
    Progress progress = Progress::NeedMore;
    std::size_t consumed = 0;
};
SocksGreeting readSocksGreeting(std::span<const std::uint8_t> bytes);

/**
 * A SOCKS5 request: CONNECT, or UDP ASSOCIATE, whose address is where the client will send its
 * datagrams from (port 0: not known yet). A refused request carries the reply code.
 */
struct SocksRequest
{
    Progress progress = Progress::NeedMore;
    std::size_t consumed = 0;
    bool associate = false;
    wire::Target target;
    std::uint8_t replyCode = 0;
};
SocksRequest readSocksRequest(std::span<const std::uint8_t> bytes);
/** The SOCKS5 reply with `code` (0 = succeeded) and the bound address (an IP address; none: 0.0.0.0:0). */
std::string socksReply(std::uint8_t code, const wire::Target &bound = {"0.0.0.0", 0});

/** A datagram a SOCKS5 client sends to its UDP relay: the header's destination, then the bytes. */
struct SocksDatagram
{
    wire::Target destination;
    std::span<const std::uint8_t> bytes;
};
/** None for a malformed header, a fragment (FRAG ≠ 0, not served), port 0 or a host the relay could not take. */
std::optional<SocksDatagram> readSocksDatagram(std::span<const std::uint8_t> datagram);
/** The header of a datagram from `source` (an address literal from the relay) to the SOCKS5 client. */
std::string socksDatagramHeader(const wire::Target &source);

/** The longest request head the HTTP proxy reads. */
constexpr std::size_t maxHttpHead = 16 * 1024;

/**
 * An HTTP proxy request: CONNECT to a host and port, or an absolute "http://" URI whose request
 * is forwarded with an origin-form target and "Connection: close". Anything else (a request for
 * the proxy itself, an unsupported scheme, a malformed head) is refused with 400.
 */
struct HttpRequest
{
    Progress progress = Progress::NeedMore;
    bool tunnel = false;      ///< CONNECT
    std::size_t consumed = 0; ///< bytes of the head, with its blank line
    wire::Target target;
    std::string forwardedHead; ///< for a forwarded request: the head to send to the target
};
HttpRequest readHttpRequest(std::string_view bytes);

inline constexpr std::string_view httpConnected = "HTTP/1.1 200 Connection established\r\n\r\n";
inline constexpr std::string_view httpBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view httpForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view httpBadGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view httpGatewayTimeout = "HTTP/1.1 504 Gateway Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

} // namespace proxy

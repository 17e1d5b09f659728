/*
 * Parses the opening bytes of SOCKS5 and HTTP proxy clients and builds the SOCKS5 answers. The
 * stream readers keep no state: the caller passes everything received so far, gets NeedMore until
 * the message is complete, and then learns how many bytes it took, so that the rest can go on to
 * the target. One address reader serves both requests and datagrams, and one writer both replies
 * and datagram headers. A host has to pass wire::isTargetHost before a reader hands it out as a
 * target.
 */
#include "ProxyRequest.h"

#include <asio/ip/address.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/ip/address_v6.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace proxy {
namespace {

constexpr std::uint8_t socksVersion = 5;
constexpr std::uint8_t noAuthentication = 0;
constexpr std::uint8_t commandConnect = 1;
constexpr std::uint8_t commandUdpAssociate = 3;
constexpr std::uint8_t replyGeneralFailure = 1;
constexpr std::uint8_t replyHostUnreachable = 4;
constexpr std::uint8_t replyCommandNotSupported = 7;
constexpr std::uint8_t replyAddressNotSupported = 8;

// Digits only, from 1 to 65535. The whole text has to be used up, so "443" gives 443 while "80x",
// "+80", "0" and "70000" give none.
std::optional<std::uint16_t> portFrom(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return std::nullopt;
    return std::uint16_t(value);
}

// Setting bit 0x20 folds ASCII letters, but also maps control characters onto punctuation: a CR
// would equal '-'. The text compared must therefore have passed hasCleanLines() first, as it has
// in readHttpRequest().
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

/** "host:port" or "[v6]:port"; the port may be left out when a default is given. */
std::optional<wire::Target> authorityFrom(std::string_view authority, std::optional<std::uint16_t> defaultPort)
{
    std::string_view host = authority;
    std::optional<std::uint16_t> port = defaultPort;
    // An IPv6 address has colons of its own, so the brackets mark where it ends. In "[::1]:443"
    // the bracket closes at index 4, the host is the 3 characters "::1" and the rest is ":443".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':'))
                return std::nullopt;
            // A port that is present but bad replaces the default with none, so "[::1]:" is
            // refused and does not fall back to the default. The branch below does the same for
            // "host:".
            port = portFrom(rest.substr(1));
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = portFrom(authority.substr(colon + 1));
    }
    if (!port || !wire::isTargetHost(host))
        return std::nullopt;
    return wire::Target{std::string(host), *port};
}

// Fields that concern only the client's connection to this proxy; the forwarded head gets a
// Connection field of its own. Transfer-Encoding must not join them, because the body is passed on
// exactly as it came.
bool isHopByHop(std::string_view name)
{
    for (const std::string_view hop : {"Connection", "Proxy-Connection", "Keep-Alive", "Proxy-Authorization"}) {
        if (equalsIgnoringCase(name, hop))
            return true;
    }
    return false;
}

/** Only CRLF ends a line; a bare CR or LF, or another control character, is refused. */
bool hasCleanLines(std::string_view head)
{
    for (std::size_t i = 0; i < head.size(); ++i) {
        // Unsigned, because bytes from 0x80 up would be negative in a signed char and be refused
        // below as control characters.
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == '\r' && (i + 1 == head.size() || head[i + 1] != '\n'))
            return false;
        if (c == '\n' && (i == 0 || head[i - 1] != '\r'))
            return false;
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7f)
            return false;
    }
    return true;
}

/** An address field (ATYP, address, port) at `at`, and where it ends. */
struct SocksAddress
{
    Progress progress = Progress::NeedMore;
    wire::Target target;
    // An index into the span that was passed in, one past the port; meaningful only with Done.
    std::size_t end = 0;
};

// Reports NeedMore while the field is cut short and Refused for an unknown address type. A name is
// copied as it came, even when empty, so callers have to check the host.
SocksAddress readSocksAddress(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Two bytes are needed before the length is known: the type and, for a name, its length byte.
    if (bytes.size() < at + 2)
        return {};
    std::size_t addressLength = 0;
    std::size_t addressAt = at + 1;
    switch (bytes[at]) {
    case 1: addressLength = 4; break;
    case 4: addressLength = 16; break;
    case 3:
        // A name brings its own length, which moves the address one byte on. For "example.org" at
        // 3 the length is 11, the name starts at 5 and the field ends at 5 + 11 + 2 = 18.
        addressLength = bytes[at + 1];
        addressAt = at + 2;
        break;
    default: return {Progress::Refused, {}, 0};
    }
    const std::size_t end = addressAt + addressLength + 2;
    if (bytes.size() < end)
        return {};
    const auto address = bytes.subspan(addressAt, addressLength);
    std::string host;
    if (bytes[at] == 1) {
        asio::ip::address_v4::bytes_type raw;
        std::copy(address.begin(), address.end(), raw.begin());
        host = asio::ip::address_v4(raw).to_string();
    } else if (bytes[at] == 4) {
        asio::ip::address_v6::bytes_type raw;
        std::copy(address.begin(), address.end(), raw.begin());
        host = asio::ip::address_v6(raw).to_string();
    } else {
        host.assign(reinterpret_cast<const char *>(address.data()), address.size());
    }
    // Network order, high byte first: 0x01 0xBB gives 443.
    const std::uint16_t port = std::uint16_t(bytes[end - 2] << 8 | bytes[end - 1]);
    return {Progress::Done, {std::move(host), port}, end};
}

/** Appends ATYP, the address and the port: an IP address as such, anything else as a name. */
void appendSocksAddress(std::string &out, const wire::Target &target)
{
    // The error code serves as the test for a name; without it make_address would throw on one.
    asio::error_code notAnAddress;
    const auto address = asio::ip::make_address(target.host, notAnAddress);
    if (notAnAddress) {
        // The length has to fit in one byte, so a longer name is cut.
        const std::size_t length = std::min<std::size_t>(target.host.size(), 255);
        out += char(3);
        out += char(length);
        out.append(target.host, 0, length);
    } else if (address.is_v4()) {
        const auto raw = address.to_v4().to_bytes();
        out += char(1);
        out.append(raw.begin(), raw.end());
    } else {
        const auto raw = address.to_v6().to_bytes();
        out += char(4);
        out.append(raw.begin(), raw.end());
    }
    out += char(target.port >> 8);
    out += char(target.port & 0xff);
}

HttpRequest refused()
{
    HttpRequest request;
    request.progress = Progress::Refused;
    return request;
}

} // namespace

SocksGreeting readSocksGreeting(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2)
        return {};
    if (bytes[0] != socksVersion || bytes[1] == 0)
        return {Progress::Refused, 0};
    const std::size_t length = 2 + std::size_t(bytes[1]);
    // Waits for the whole list even if the wanted method has been seen, since the remaining method
    // bytes would otherwise be read as the start of the request. For 05 02 00 02 the length is 4.
    if (bytes.size() < length)
        return {};
    const auto methods = bytes.subspan(2, bytes[1]);
    const bool offered = std::find(methods.begin(), methods.end(), noAuthentication) != methods.end();
    return {offered ? Progress::Done : Progress::Refused, length};
}

SocksRequest readSocksRequest(std::span<const std::uint8_t> bytes)
{
    SocksRequest request;
    const auto refuse = [&request](std::uint8_t code) {
        request.progress = Progress::Refused;
        request.replyCode = code;
        return request;
    };
    // Version, command and reserved byte, plus the two bytes readSocksAddress() needs from index
    // 3. No valid request is shorter, so waiting holds nothing up.
    if (bytes.size() < 5)
        return request;
    if (bytes[0] != socksVersion || bytes[2] != 0)
        return refuse(replyGeneralFailure);
    if (bytes[1] != commandConnect && bytes[1] != commandUdpAssociate)
        return refuse(replyCommandNotSupported);
    const SocksAddress address = readSocksAddress(bytes, 3);
    if (address.progress != Progress::Done)
        return address.progress == Progress::Refused ? refuse(replyAddressNotSupported) : request;
    // Set before the check below, which exempts associations from the port rule; their host still
    // has to pass.
    request.associate = bytes[1] == commandUdpAssociate;
    // An association's address may be all zeros: the client does not know its own yet.
    if ((address.target.port == 0 && !request.associate) || !wire::isTargetHost(address.target.host))
        return refuse(replyHostUnreachable);
    request.progress = Progress::Done;
    request.consumed = address.end;
    request.target = address.target;
    return request;
}

std::string socksReply(std::uint8_t code, const wire::Target &bound)
{
    // The braces list characters, so the zero becomes part of the string. With the default bound
    // address the reply is 10 bytes: 3 here, 1 for the type, 4 for the address and 2 for the port.
    std::string reply{char(socksVersion), char(code), 0};
    appendSocksAddress(reply, bound);
    return reply;
}

std::optional<SocksDatagram> readSocksDatagram(std::span<const std::uint8_t> datagram)
{
    // RSV (2 bytes, zero), FRAG, then the address as in a request.
    if (datagram.size() < 4 || datagram[0] != 0 || datagram[1] != 0 || datagram[2] != 0)
        return std::nullopt;
    const SocksAddress address = readSocksAddress(datagram, 3);
    // A datagram arrives whole, so an address that would need more bytes is as malformed as a
    // refused one.
    if (address.progress != Progress::Done || address.target.port == 0 || !wire::isTargetHost(address.target.host))
        return std::nullopt;
    // The payload is a view into the caller's buffer and lives only as long as that does. It may
    // be empty.
    return SocksDatagram{address.target, datagram.subspan(address.end)};
}

std::string socksDatagramHeader(const wire::Target &source)
{
    std::string header(3, char(0));
    appendSocksAddress(header, source);
    return header;
}

HttpRequest readHttpRequest(std::string_view bytes)
{
    // The blank line must lie wholly within the first maxHttpHead bytes. Without it a shorter
    // input asks for more, and one that has reached the limit is refused.
    const std::size_t headEnd = bytes.substr(0, maxHttpHead).find("\r\n\r\n");
    if (headEnd == std::string_view::npos)
        return bytes.size() >= maxHttpHead ? refused() : HttpRequest{};
    // Keeping the last field's CRLF lets the field loop below find an end for each line.
    const std::string_view head = bytes.substr(0, headEnd + 2); // every line with its CRLF
    if (!hasCleanLines(head))
        return refused();

    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t space1 = line.find(' ');
    const std::size_t space2 = line.rfind(' ');
    // The first and last space enclose the target; when they are the same one, a part of the line
    // is missing.
    if (space1 == std::string_view::npos || space1 == space2)
        return refused();
    const std::string_view method = line.substr(0, space1);
    const std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = line.substr(space2 + 1);
    if (method.empty() || target.empty() || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return refused();

    HttpRequest request;
    request.consumed = headEnd + 4;
    if (method == "CONNECT") {
        // CONNECT has no default port: "example.org:443" is accepted, "example.org" alone is
        // refused.
        const auto authority = authorityFrom(target, std::nullopt);
        if (!authority)
            return refused();
        request.progress = Progress::Done;
        request.tunnel = true;
        request.target = *authority;
        return request;
    }

    constexpr std::string_view scheme = "http://";
    if (target.size() <= scheme.size() || !equalsIgnoringCase(target.substr(0, scheme.size()), scheme))
        return refused(); // origin-form or another scheme: not a proxy request
    const std::string_view rest = target.substr(scheme.size());
    // With neither a slash nor a query the authority runs to the end. For "example.org?q=1" it
    // ends at 11 and the path becomes "/?q=1".
    const std::size_t pathAt = std::min(rest.find_first_of("/?"), rest.size());
    const std::string_view authorityText = rest.substr(0, pathAt);
    if (authorityText.find('@') != std::string_view::npos)
        return refused();
    const auto authority = authorityFrom(authorityText, 80);
    if (!authority)
        return refused();
    // The site's root may come without its slash ("http://host" or "http://host?q").
    const std::string_view rawPath = rest.substr(pathAt);
    std::string path;
    if (rawPath.empty() || rawPath.front() == '?')
        path = "/";
    path.append(rawPath);

    std::string forwarded;
    forwarded.reserve(head.size() + 32);
    forwarded.append(method).append(" ").append(path).append(" ").append(version).append("\r\n");
    bool hasHost = false;
    for (std::size_t at = lineEnd + 2; at < head.size();) {
        const std::size_t end = head.find("\r\n", at);
        const std::string_view field = head.substr(at, end - at);
        at = end + 2;
        const std::size_t colon = field.find(':');
        // A line that starts with a blank continues the field before it. Such folding is refused,
        // because the field filter looks at single lines and could drop a name yet keep its
        // continuation.
        if (colon == 0 || colon == std::string_view::npos || field.front() == ' ' || field.front() == '\t')
            return refused();
        const std::string_view name = field.substr(0, colon);
        if (isHopByHop(name))
            continue;
        hasHost = hasHost || equalsIgnoringCase(name, "Host");
        forwarded.append(field).append("\r\n");
    }
    // Uses the authority as the client wrote it, so that brackets and an explicit port are kept.
    if (!hasHost)
        forwarded.append("Host: ").append(authorityText).append("\r\n");
    // Only the first request on a connection is parsed and rewritten. Asking the server to close
    // after its response keeps the client from sending another one down the same stream.
    forwarded.append("Connection: close\r\n\r\n");

    request.progress = Progress::Done;
    request.target = *authority;
    request.forwardedHead = std::move(forwarded);
    return request;
}

} // namespace proxy

/*
 * Holds the process-wide log sink in an atomic and formats addresses; the release store pairs with
 * the acquire load, so readers see a filled-in sink.
 */
#include "LinkLog.h"

#include <atomic>

namespace wire {
namespace {

std::atomic<const LogSink *> installedSink{nullptr};

} // namespace

void setLogSink(const LogSink *sink)
{
    installedSink.store(sink, std::memory_order_release);
}

const LogSink *logSink()
{
    return installedSink.load(std::memory_order_acquire);
}

std::string HostAndPort::text() const
{
    // A colon means IPv6, bracketed to keep the port apart.
    const bool ipv6 = host.find(':') != std::string_view::npos;
    return (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

std::string endpointText(const asio::ip::tcp::endpoint &endpoint)
{
    return HostAndPort{endpoint.address().to_string(), endpoint.port()}.text();
}

} // namespace wire

#pragma once

#include "DescriptorReserve.h"
#include "HostResolver.h"
#include "MuxLink.h"
#include "Relay.h"
#include "TargetPolicy.h"

#include <asio.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace relay {

/**
 * @brief Connects the streams clients open to their targets: looks the name up, keeps only
 * the addresses the policy allows, and tries them one at a time within the connect time limit,
 * each on a descriptor outside the reserve; then answers the link with `accept` or `refuse`.
 *
 * Runs on the relay's thread. Its handlers capture `this`: it must live as long as the
 * io_context's handlers (`Relay::Impl` declares the io_context before it).
 */
class TargetConnector
{
public:
    /** A link by its number (never reused), and a stream of it. */
    using StreamKey = std::pair<std::uint64_t, std::uint32_t>;

    /** `policy` is set before the first `connect`; `resolver` is shared with the relay's other parts. */
    TargetConnector(asio::io_context &io, const RelaySettings &settings, const DescriptorReserve &reserve, HostResolver &resolver,
                    const std::optional<TargetPolicy> &policy);

    void connect(const std::shared_ptr<wire::MuxLink> &link, const StreamKey &key, wire::Target target);
    void cancel(const StreamKey &key);
    /** Cancels every connect of the link numbered `link`. */
    void cancelLink(std::uint64_t link);
    /** Cancels every connect. */
    void stop();

private:
    struct Attempt;

    template <typename Finish>
    void connectChecked(const std::shared_ptr<Attempt> &attempt, std::vector<asio::ip::tcp::endpoint> endpoints, Finish finish);
    template <typename Finish>
    void connectFrom(const std::shared_ptr<Attempt> &attempt, std::shared_ptr<const std::vector<asio::ip::tcp::endpoint>> endpoints, std::size_t next, Finish finish);

    asio::io_context &m_io;
    const RelaySettings &m_settings;
    const DescriptorReserve &m_reserve;
    HostResolver &m_resolver;
    /** The relay's own DNS server, for streams to `wire::resolverHost`; none when it has none. */
    std::optional<asio::ip::address> m_dnsServer;
    const std::optional<TargetPolicy> &m_policy;
    std::map<StreamKey, std::shared_ptr<Attempt>> m_attempts;
};

} // namespace relay

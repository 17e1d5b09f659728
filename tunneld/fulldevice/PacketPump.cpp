#include "PacketPump.h"

#include "LinkLog.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace {

/** How often flows whose time ran out are freed, at the latest. */
constexpr auto expiryPeriod = std::chrono::seconds(5);
constexpr int packetsPerWake = 64;

} // namespace

PacketPump::PacketPump(int device, std::uint16_t listenerPort4, std::uint16_t listenerPort6, DatagramTaken onDatagram)
    : m_device(device), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_onDatagram(std::move(onDatagram)), m_translator(listenerPort4, listenerPort6)
    , m_thread([this] { run(); })
{
    // A read after a wake-up that found nothing must not block the thread past its stop.
    ::fcntl(m_device, F_SETFL, ::fcntl(m_device, F_GETFL) | O_NONBLOCK);
}

PacketPump::~PacketPump()
{
    const std::uint64_t one = 1;
    if (::write(m_wake, &one, sizeof one) < 0)
        wire::logDebug("Full-device mode: the packet pump could not be woken");
    m_thread.join();
    ::close(m_wake);
    ::close(m_device);
}

std::optional<capture::Endpoint> PacketPump::destinationOf(std::uint16_t fakePort, capture::Family family) const
{
    const std::lock_guard lock(m_translatorLock);
    return m_translator.destinationOf(fakePort, family);
}

void PacketPump::write(std::span<const std::uint8_t> packet) const
{
    // The kernel takes a TUN write at once; a packet it refuses is lost as on any link, and TCP
    // sends it again.
    if (::write(m_device, packet.data(), packet.size()) < 0)
        wire::logDebug("Full-device mode: a packet was not written to the device");
}

void PacketPump::run()
{
    auto nextExpiry = capture::Clock::now() + expiryPeriod;
    pollfd watched[] = {{m_device, POLLIN, 0}, {m_wake, POLLIN, 0}};
    while (true) {
        const auto now = capture::Clock::now();
        if (now >= nextExpiry) {
            const std::lock_guard lock(m_translatorLock);
            m_translator.expire(now);
            nextExpiry = now + expiryPeriod;
        }
        const int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(nextExpiry - now).count()) + 1;
        if (::poll(watched, 2, waitMs) < 0 && errno != EINTR)
            return;
        if (watched[1].revents != 0 || (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        // A busy device holds many packets: they are taken without a poll in between, a batch
        // at most, so that expiry and the stop still get their turn.
        for (int taken = 0; taken < packetsPerWake; ++taken) {
            if (!pumpOne())
                break;
        }
    }
}

bool PacketPump::pumpOne()
{
    const ssize_t length = ::read(m_device, m_packet.data(), m_packet.size());
    if (length <= 0)
        return false;
    std::unique_lock lock(m_translatorLock);
    const capture::Verdict verdict = m_translator.handle(m_packet, std::size_t(length), capture::Clock::now());
    lock.unlock();
    if (verdict.action == capture::Verdict::Action::Write)
        write({m_packet.data(), verdict.length});
    else if (verdict.action == capture::Verdict::Action::Datagram)
        m_onDatagram(verdict.datagram.client, verdict.datagram.server, {verdict.datagram.payload.begin(), verdict.datagram.payload.end()});
    return true;
}

#pragma once

#include "PacketTranslator.h"

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

/**
 * @brief Moves the TUN device's packets through `capture::PacketTranslator` on a thread of its
 * own, so that rewriting them does not take turns with the tunnel's TLS on the engine's thread:
 * reads a packet, lets the translator rewrite it in place, writes it back. UDP datagrams go to
 * `onDatagram`, copied, on the pump's thread. Owns the device's descriptor and closes it at the end.
 */
class PacketPump
{
public:
    using DatagramTaken = std::function<void(const capture::Endpoint &client, const capture::Endpoint &server, std::vector<std::uint8_t> payload)>;

    PacketPump(int device, std::uint16_t listenerPort4, std::uint16_t listenerPort6, DatagramTaken onDatagram);
    /** Stops the thread and closes the device. */
    ~PacketPump();
    PacketPump(const PacketPump &) = delete;
    PacketPump &operator=(const PacketPump &) = delete;

    /** The real destination of the flow that reaches the listener from `fakePort`; from any thread. */
    std::optional<capture::Endpoint> destinationOf(std::uint16_t fakePort, capture::Family family) const;
    /** Writes one packet into the device; from any thread (a TUN write is one packet, whole). */
    void write(std::span<const std::uint8_t> packet) const;

private:
    void run();
    /** Reads one packet from the device and carries out what the translator makes of it; false when there was none. */
    bool pumpOne();

    int m_device;
    int m_wake; ///< an eventfd that ends the thread's wait
    DatagramTaken m_onDatagram;
    mutable std::mutex m_translatorLock;
    capture::PacketTranslator m_translator;
    std::array<std::uint8_t, 65535> m_packet{};
    std::thread m_thread;
};

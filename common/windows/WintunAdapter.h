#pragma once

// A Wintun adapter and a session on it, each closed when its object goes. The adapter is the TUN
// device of full-device mode; the session is the pair of rings through which packets pass
// between the adapter and this process. No Qt here.

#include "WintunLibrary.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

/**
 * @brief One adapter, created or opened by name; Windows removes it once every handle is closed.
 * The library it came from outlives it, and it outlives its sessions.
 */
class WintunAdapter
{
public:
    /** A new adapter with a fixed GUID, so that Windows keeps one interface for it across starts. */
    static std::unique_ptr<WintunAdapter> create(const WintunFunctions &wintun, const std::wstring &name, const GUID &guid, std::string &error);
    /** The adapter of that name that exists already. */
    static std::unique_ptr<WintunAdapter> open(const WintunFunctions &wintun, const std::wstring &name, std::string &error);

    ~WintunAdapter();
    WintunAdapter(const WintunAdapter &) = delete;
    WintunAdapter &operator=(const WintunAdapter &) = delete;

    /** The interface's LUID, the key under which routes, filters and DNS settings name it. */
    std::uint64_t luid() const;

    const WintunFunctions &wintun() const { return m_wintun; }
    WintunAdapterObject *handle() const { return m_handle; }

private:
    WintunAdapter(const WintunFunctions &wintun, WintunAdapterObject *handle) : m_wintun(wintun), m_handle(handle) {}

    const WintunFunctions &m_wintun;
    WintunAdapterObject *m_handle;
};

/** @brief A session on an adapter: one packet in or out per call. Ends when the object goes. */
class WintunSession
{
public:
    /** The largest IP packet a ring carries. */
    static constexpr std::size_t maxPacketBytes = 0xFFFF;

    /** `ringBytes`: a power of two from 128 KiB to 64 MiB, as the driver requires. */
    static std::unique_ptr<WintunSession> start(const WintunAdapter &adapter, DWORD ringBytes, std::string &error);

    ~WintunSession();
    WintunSession(const WintunSession &) = delete;
    WintunSession &operator=(const WintunSession &) = delete;

    /** Signalled when packets wait to be received; wait on it after `receive` says Empty. */
    HANDLE readWaitEvent() const;

    enum class Receive {
        Packet, ///< `packet` holds the next packet
        Empty,  ///< none waiting now: wait on readWaitEvent()
        Ended,  ///< the adapter is gone or its ring broke (then `error` says how); end the session
    };
    /** Copies the next packet that applications sent into `packet` and frees its place in the ring. */
    Receive receive(std::vector<std::uint8_t> &packet, std::string &error);

    /** Hands one IP packet to the adapter, for the applications; an error text (full ring, gone adapter), or empty. */
    std::string send(std::span<const std::uint8_t> packet);

private:
    WintunSession(const WintunFunctions &wintun, WintunSessionObject *handle) : m_wintun(wintun), m_handle(handle) {}

    const WintunFunctions &m_wintun;
    WintunSessionObject *m_handle;
};

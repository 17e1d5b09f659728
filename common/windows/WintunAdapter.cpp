/*
 * Wraps Wintun's adapter and session handles in owning objects and moves IP packets through the
 * session's rings. An adapter is created or opened first, and a session is then started on it.
 * Both keep only a reference to the library's function table, so the library must outlive them.
 * Factories and packet calls report failures as text, taken from the thread's last error.
 */
#include "WintunAdapter.h"
#include "WindowsText.h"

#include <cstring>

namespace {

/** The type under which Wintun groups its adapters, shown in Windows' network settings. */
const wchar_t *const tunnelType = L"Tarnwick VPN";

// 128 KiB and 64 MiB, the bounds that `WintunSession::start` checks.
constexpr DWORD minRingBytes = 0x20000;
constexpr DWORD maxRingBytes = 0x4000000;

} // namespace

// The constructor runs only once a handle exists, so an adapter object never holds a null one and
// its destructor can close it unconditionally.
std::unique_ptr<WintunAdapter> WintunAdapter::create(const WintunFunctions &wintun, const std::wstring &name, const GUID &guid, std::string &error)
{
    WintunAdapterObject *const handle = wintun.createAdapter(name.c_str(), tunnelType, &guid);
    if (!handle) {
        error = "Cannot create the network adapter " + utf8Of(name) + ": " + windowsErrorText(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<WintunAdapter>(new WintunAdapter(wintun, handle));
}

std::unique_ptr<WintunAdapter> WintunAdapter::open(const WintunFunctions &wintun, const std::wstring &name, std::string &error)
{
    WintunAdapterObject *const handle = wintun.openAdapter(name.c_str());
    if (!handle) {
        error = "Cannot open the network adapter " + utf8Of(name) + ": " + windowsErrorText(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<WintunAdapter>(new WintunAdapter(wintun, handle));
}

WintunAdapter::~WintunAdapter()
{
    m_wintun.closeAdapter(m_handle);
}

std::uint64_t WintunAdapter::luid() const
{
    NET_LUID luid{};
    m_wintun.getAdapterLuid(m_handle, &luid);
    return luid.Value;
}

std::unique_ptr<WintunSession> WintunSession::start(const WintunAdapter &adapter, DWORD ringBytes, std::string &error)
{
    // A power of two shares no bit with the number below it: 0x20000 & 0x1FFFF is 0, while 0x30000
    // & 0x2FFFF leaves 0x20000 and is refused. Zero would pass that test but fails the minimum.
    if (ringBytes < minRingBytes || ringBytes > maxRingBytes || (ringBytes & (ringBytes - 1)) != 0) {
        error = "A ring of " + std::to_string(ringBytes) + " bytes is not a power of two from 128 KiB to 64 MiB";
        return nullptr;
    }
    WintunSessionObject *const handle = adapter.wintun().startSession(adapter.handle(), ringBytes);
    if (!handle) {
        error = "Cannot start a session on the network adapter: " + windowsErrorText(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<WintunSession>(new WintunSession(adapter.wintun(), handle));
}

WintunSession::~WintunSession()
{
    m_wintun.endSession(m_handle);
}

HANDLE WintunSession::readWaitEvent() const
{
    return m_wintun.getReadWaitEvent(m_handle);
}

// Never blocks. `packet` changes only when the result is Packet, and its capacity is reused from
// call to call.
WintunSession::Receive WintunSession::receive(std::vector<std::uint8_t> &packet, std::string &error)
{
    DWORD size = 0;
    const BYTE *const data = m_wintun.receivePacket(m_handle, &size);
    if (!data) {
        const DWORD code = GetLastError();
        if (code == ERROR_NO_MORE_ITEMS)
            return Receive::Empty;
        // End of file means the adapter is going away, an ordinary end, so `error` is left
        // untouched; other codes get a text.
        if (code != ERROR_HANDLE_EOF)
            error = code == ERROR_INVALID_DATA ? "The network adapter's receive ring is corrupt"
                                               : "Receiving from the network adapter failed: " + windowsErrorText(code);
        return Receive::Ended;
    }
    packet.assign(data, data + size);
    // Only after the copy: once released, the place in the ring may be overwritten.
    m_wintun.releaseReceivePacket(m_handle, data);
    return Receive::Packet;
}

// Reserves a place in the ring, fills it and hands it over. The size check comes first, so the
// narrowing to DWORD loses nothing. A full ring is reported at once, without waiting or retrying.
std::string WintunSession::send(std::span<const std::uint8_t> packet)
{
    if (packet.empty() || packet.size() > maxPacketBytes)
        return "A packet of " + std::to_string(packet.size()) + " bytes cannot be sent";
    BYTE *const place = m_wintun.allocateSendPacket(m_handle, DWORD(packet.size()));
    if (!place) {
        const DWORD code = GetLastError();
        if (code == ERROR_BUFFER_OVERFLOW)
            return "The network adapter's send ring is full";
        return code == ERROR_HANDLE_EOF ? "The network adapter is gone" : "Sending to the network adapter failed: " + windowsErrorText(code);
    }
    // Nothing between the reservation and the hand-over can fail, so no reserved place is left
    // unsent.
    std::memcpy(place, packet.data(), packet.size());
    m_wintun.sendPacket(m_handle, place);
    return {};
}

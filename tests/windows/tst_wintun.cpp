// Wintun: the loader's clear refusals (no DLL, a DLL planted in the current folder, a DLL that is
// not Wintun), and the adapter and session wrappers over stand-in functions, since Wine has no
// Wintun driver: what a receive or send makes of each answer of the rings, and that each handle
// is closed once.
#include "common/windows/WintunAdapter.h"
#include "tests/windows/Check.h"

#include <deque>
#include <string>
#include <vector>

namespace {

// A text shorter than the start compares as different, so it gives false. An empty start matches
// every text.
bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::wstring ownPath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

// Keeps the trailing separator, so a file name can be appended directly. Without any separator,
// npos + 1 wraps to 0 and the result is empty.
std::wstring folderOf(const std::wstring &path)
{
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

void loaderRefusesWhatIsNotWintun()
{
    // Any PE image loads as a library; this program is one, and it has no Wintun functions.
    const std::wstring self = ownPath();
    const std::wstring inProgramFolder = folderOf(self) + L"tst_wintun_stand_in.dll";
    // FALSE lets the copy overwrite a file that an interrupted earlier run left behind.
    CHECK(CopyFileW(self.c_str(), L"wintun.dll", FALSE)); // the current folder: never searched
    CHECK(CopyFileW(self.c_str(), inProgramFolder.c_str(), FALSE));

    struct Case
    {
        const char *name;
        std::wstring fileName;
        std::string error;
    } cases[] = {
        {"planted in the current folder only", L"wintun.dll", "Cannot load wintun.dll from the program's folder or System32: "},
        {"absent everywhere", L"tarnwick-absent.dll", "Cannot load tarnwick-absent.dll from the program's folder or System32: "},
        {"beside the program, not Wintun", L"tst_wintun_stand_in.dll",
         "tst_wintun_stand_in.dll has no function WintunCreateAdapter: it is not the Wintun library, or a version too old"},
        {"in System32, not Wintun", L"kernel32.dll", "kernel32.dll has no function WintunCreateAdapter"},
    };
    for (const Case &c : cases) {
        std::string error;
        const auto library = WintunLibrary::load(error, c.fileName);
        if (library || !startsWith(error, c.error))
            std::fprintf(stderr, "case \"%s\": %s\n", c.name, error.c_str());
        CHECK(!library);
        CHECK(startsWith(error, c.error));
        // An expected text that ends in a space is only the part before the system's own reason,
        // so something must follow it. The other texts may be the whole message.
        CHECK(error.size() > c.error.size() || c.error.back() != ' '); // Windows' reason follows
    }
    // Windows does not delete an image that is still loaded, so the copies go only after the loop
    // has let go of each library.
    DeleteFileW(L"wintun.dll");
    DeleteFileW(inProgramFolder.c_str());
}

// Stand-ins for the driver's rings: what the next receive or allocation answers.
struct Rings
{
    // Packets to be received, oldest first. The front one stays here until it is released, so the
    // pointer handed out for it stays valid.
    std::deque<std::vector<BYTE>> waiting;
    // The last error that receivePacket sets when no packet is waiting.
    DWORD receiveError = ERROR_NO_MORE_ITEMS;
    // 0 lets the allocation succeed; another value becomes the last error of a failed one.
    DWORD allocateError = 0;
    // The buffer handed out by the latest allocation, which sendPacket then copies into sent.
    std::vector<BYTE> place;
    std::vector<std::vector<BYTE>> sent;
    int released = 0;
    int sessionsEnded = 0;
    int adaptersClosed = 0;
    // Stays 0 until startSession is called, which shows whether a refused ring size got as far as
    // the driver's function.
    DWORD ringBytes = 0;
} rings;

// These made-up handles are compared but never dereferenced. They differ, so closing the adapter
// with the session's handle, or the reverse, would not be counted.
auto *const adapterHandle = reinterpret_cast<WintunAdapterObject *>(0x1000);
auto *const sessionHandle = reinterpret_cast<WintunSessionObject *>(0x2000);

// The lambdas capture nothing, so everything they answer or record goes through the global rings,
// which the tests set before a call and read after it.
WintunFunctions standIns()
{
    WintunFunctions f;
    f.createAdapter = [](const wchar_t *, const wchar_t *, const GUID *) { return adapterHandle; };
    f.closeAdapter = [](WintunAdapterObject *handle) { rings.adaptersClosed += handle == adapterHandle; };
    f.getAdapterLuid = [](WintunAdapterObject *, NET_LUID *luid) { luid->Value = 0x0123456789abcdef; };
    f.startSession = [](WintunAdapterObject *, DWORD bytes) {
        rings.ringBytes = bytes;
        return sessionHandle;
    };
    f.endSession = [](WintunSessionObject *handle) { rings.sessionsEnded += handle == sessionHandle; };
    f.receivePacket = [](WintunSessionObject *, DWORD *size) -> BYTE * {
        if (rings.waiting.empty()) {
            SetLastError(rings.receiveError);
            return nullptr;
        }
        *size = DWORD(rings.waiting.front().size());
        return rings.waiting.front().data();
    };
    f.releaseReceivePacket = [](WintunSessionObject *, const BYTE *packet) {
        // Only the packet just received may be released, and only after it was copied.
        CHECK(!rings.waiting.empty() && packet == rings.waiting.front().data());
        // Overwrites the bytes before they are freed, so a wrapper that released first and copied
        // afterwards could not hand on the right packet.
        rings.waiting.front().assign(rings.waiting.front().size(), 0xEE);
        rings.waiting.pop_front();
        ++rings.released;
    };
    f.allocateSendPacket = [](WintunSessionObject *, DWORD size) -> BYTE * {
        if (rings.allocateError) {
            SetLastError(rings.allocateError);
            return nullptr;
        }
        // A fresh zeroed buffer for each allocation keeps bytes of an earlier packet from passing
        // as the current one.
        rings.place.assign(size, 0);
        return rings.place.data();
    };
    f.sendPacket = [](WintunSessionObject *, const BYTE *packet) {
        CHECK(packet == rings.place.data());
        rings.sent.push_back(rings.place);
    };
    return f;
}

// Takes one adapter and one session through creation, receiving, sending and closing. The closing
// counts are read once inside the block and once after it, because the destructors do the closing
// at its end.
void sessionPassesPacketsAndSaysWhyNot()
{
    // Declared outside the block, so the functions outlive the adapter and the session that are
    // closed through them.
    const WintunFunctions wintun = standIns();
    std::string error;
    {
        const auto adapter = WintunAdapter::create(wintun, L"Tarnwick", GUID{}, error);
        CHECK(adapter && adapter->luid() == 0x0123456789abcdef);

        CHECK(!WintunSession::start(*adapter, 0x30000, error)); // not a power of two
        CHECK(error == "A ring of 196608 bytes is not a power of two from 128 KiB to 64 MiB");
        // 0x10000 is 65536, a power of two but below the minimum of 128 KiB (131072), so this
        // reaches the range check rather than the one above.
        CHECK(!WintunSession::start(*adapter, 0x10000, error)); // too small
        CHECK(rings.ringBytes == 0);

        // The refused starts left their text in error, and the next check needs it empty.
        error.clear();
        const auto session = WintunSession::start(*adapter, 0x400000, error);
        CHECK(session && error.empty() && rings.ringBytes == 0x400000);

        // Ended comes with an empty error when the adapter is simply gone, and with a text when
        // the ring is corrupt or fails in another way; a caller can tell the two apart only by
        // that text.
        struct ReceiveCase
        {
            const char *name;
            std::vector<BYTE> waiting;
            DWORD ringError;
            WintunSession::Receive result;
            std::string error;
        } receives[] = {
            {"a packet", {0x45, 0, 0, 20}, 0, WintunSession::Receive::Packet, ""},
            {"nothing waiting", {}, ERROR_NO_MORE_ITEMS, WintunSession::Receive::Empty, ""},
            {"adapter gone", {}, ERROR_HANDLE_EOF, WintunSession::Receive::Ended, ""},
            {"corrupt ring", {}, ERROR_INVALID_DATA, WintunSession::Receive::Ended, "The network adapter's receive ring is corrupt"},
            {"other failure", {}, ERROR_ACCESS_DENIED, WintunSession::Receive::Ended, "Receiving from the network adapter failed: "},
        };
        for (const ReceiveCase &c : receives) {
            if (!c.waiting.empty())
                rings.waiting.push_back(c.waiting);
            rings.receiveError = c.ringError;
            // The counter runs on across the rows, so each row checks the difference: one release
            // for a packet, none when nothing was received.
            const int releasedBefore = rings.released;
            std::vector<std::uint8_t> packet;
            std::string receiveError;
            const auto result = session->receive(packet, receiveError);
            if (result != c.result)
                std::fprintf(stderr, "receive case \"%s\" failed\n", c.name);
            CHECK(result == c.result);
            // Every text starts with an empty one, so the second half is needed to catch an
            // unexpected error in rows that expect none.
            CHECK(startsWith(receiveError, c.error) && (c.error.empty() == receiveError.empty()));
            CHECK(packet == std::vector<std::uint8_t>(c.waiting.begin(), c.waiting.end())); // copied before release
            CHECK(rings.released - releasedBefore == (c.waiting.empty() ? 0 : 1));
        }

        struct SendCase
        {
            const char *name;
            std::size_t bytes;
            DWORD allocateError;
            std::string error;
        } sends[] = {
            {"a packet", 60, 0, ""},
            {"the largest packet", WintunSession::maxPacketBytes, 0, ""},
            {"empty", 0, 0, "A packet of 0 bytes cannot be sent"},
            {"too large", WintunSession::maxPacketBytes + 1, 0, "A packet of 65536 bytes cannot be sent"},
            {"full ring", 60, ERROR_BUFFER_OVERFLOW, "The network adapter's send ring is full"},
            {"adapter gone", 60, ERROR_HANDLE_EOF, "The network adapter is gone"},
        };
        for (const SendCase &c : sends) {
            std::vector<std::uint8_t> packet(c.bytes);
            // Since 7 is odd, the values repeat only after 256 bytes, so a shifted copy does not
            // look right by chance. Byte 37 is 259, stored as 3.
            for (std::size_t i = 0; i < packet.size(); ++i)
                packet[i] = std::uint8_t(i * 7);
            rings.allocateError = c.allocateError;
            rings.sent.clear();
            const std::string sendError = session->send(packet);
            if (sendError != c.error)
                std::fprintf(stderr, "send case \"%s\": %s\n", c.name, sendError.c_str());
            CHECK(sendError == c.error);
            // A failed send must not hand anything to the ring; a successful one must hand over
            // the same bytes at the same length.
            CHECK(rings.sent == (c.error.empty() ? std::vector<std::vector<BYTE>>{packet} : std::vector<std::vector<BYTE>>{}));
        }
        CHECK(rings.sessionsEnded == 0 && rings.adaptersClosed == 0);
    }
    // Exactly one of each, so the two refused session starts must not have ended anything either.
    CHECK(rings.sessionsEnded == 1);
    CHECK(rings.adaptersClosed == 1);
}

} // namespace

int main()
{
    loaderRefusesWhatIsNotWintun();
    sessionPassesPacketsAndSaysWhyNot();
    return CHECK_DONE();
}

// The channel's named pipe: an access list naming only the current user, both ends recognising a
// peer of their own user, and on Windows one server only. What Wine cannot show (a second server
// refused, another user's client refused, remote clients refused) is listed in docs/ipc.md.
#include "common/windows/ChannelPipe.h"
#include "tests/windows/Check.h"

#include <aclapi.h>

#include <string>
#include <vector>

namespace {

/** The current user's SID from the process token, as bytes. */
std::vector<BYTE> currentUserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
    const auto *bytes = static_cast<const BYTE *>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

} // namespace

int main()
{
    const std::wstring path = channelpipe::pathOf(L"tarnwick-test-" + std::to_wstring(GetCurrentProcessId()));
    std::string error;
    const HANDLE server = channelpipe::createInstance(path, true, error);
    CHECK(server != INVALID_HANDLE_VALUE);
    CHECK(error.empty());

    // A second server cannot take the name; the first may add instances for more clients.
    if (!runsOnWine()) { // Wine (8) takes FILE_FLAG_FIRST_PIPE_INSTANCE without enforcing it
        std::string secondError;
        CHECK(channelpipe::createInstance(path, true, secondError) == INVALID_HANDLE_VALUE);
        CHECK(secondError == "the channel is held by another program");
    }
    const HANDLE more = channelpipe::createInstance(path, false, error);
    CHECK(more != INVALID_HANDLE_VALUE);
    CloseHandle(more);

    // The access list has one entry: everything for the current user.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    CHECK(GetSecurityInfo(server, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS);
    CHECK(dacl != nullptr && dacl->AceCount == 1);
    void *entry = nullptr;
    if (dacl != nullptr && GetAce(dacl, 0, &entry)) {
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        std::vector<BYTE> user = currentUserSid();
        CHECK(allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE);
        CHECK(EqualSid(const_cast<DWORD *>(&allowed->SidStart), user.data()));
    }
    LocalFree(descriptor);

    // A client of the same user connects, and each end finds its peer to be of its own user.
    const HANDLE client = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(client != INVALID_HANDLE_VALUE);
    CHECK(channelpipe::peerIsCurrentUser(client));
    CHECK(channelpipe::peerIsCurrentUser(server));

    // A handle that is not a pipe has no peer to trust.
    CHECK(!channelpipe::peerIsCurrentUser(GetCurrentProcess()));

    CloseHandle(client);
    CloseHandle(server);
    return CHECK_DONE();
}

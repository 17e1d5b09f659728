/*
 * Opens server instances of a named pipe for one user and checks who is at the other end of a
 * connection. Both jobs rest on the user SID read from a process token: `createInstance` writes it
 * into the pipe's access list, and `peerIsCurrentUser` compares it between two processes. An
 * identity that cannot be read leads to a refusal in both.
 */
#include "ChannelPipe.h"
#include "WindowsText.h"

#include <sddl.h>

#include <memory>
#include <vector>

namespace channelpipe {
namespace {

constexpr DWORD bufferBytes = 64 * 1024;

// `unique_ptr` skips its deleter for null, so an `OpenProcess` that failed leaves nothing to
// close.
struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer
{
    void operator()(void *memory) const { LocalFree(memory); }
};

/** The user SID of a process's token, as bytes; empty when it cannot be read. */
std::vector<BYTE> userSidOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    const OwnedHandle ownedToken(token);
    DWORD size = 0;
    // This call only asks for the size: it is expected to fail and to leave the number of bytes
    // needed in `size`.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER *>(buffer.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    // The SID lies inside `buffer`, which ends with this function, so its bytes are copied out.
    const auto *bytes = static_cast<const BYTE *>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

} // namespace

std::wstring pathOf(const std::wstring &name)
{
    return L"\\\\.\\pipe\\" + name;
}

HANDLE createInstance(const std::wstring &path, bool first, std::string &error)
{
    std::vector<BYTE> user = userSidOf(GetCurrentProcess());
    wchar_t *userText = nullptr;
    if (user.empty() || !ConvertSidToStringSidW(user.data(), &userText)) {
        error = "cannot read the current user's identity";
        return INVALID_HANDLE_VALUE;
    }
    const std::unique_ptr<wchar_t, LocalFreer> ownedUserText(userText);
    // A protected access list with one entry: all access for this user, nobody else.
    const std::wstring descriptorText = L"D:P(A;;GA;;;" + std::wstring(userText) + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        error = "cannot build the channel's access list: " + windowsErrorText(GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    const std::unique_ptr<void, LocalFreer> ownedDescriptor(descriptor);
    // Borrows the descriptor, which `ownedDescriptor` keeps alive until the pipe exists. FALSE
    // keeps child processes from inheriting the handle.
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};

    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    const DWORD pipeMode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
    const HANDLE pipe = CreateNamedPipeW(path.c_str(), openMode, pipeMode, PIPE_UNLIMITED_INSTANCES, bufferBytes, bufferBytes, 0, &attributes);
    if (pipe == INVALID_HANDLE_VALUE) {
        // With the first-instance flag, Windows answers "access denied" when the name already has
        // an instance; without it the same code gets the general text.
        const DWORD code = GetLastError();
        error = first && code == ERROR_ACCESS_DENIED ? "the channel is held by another program" : "cannot open the channel: " + windowsErrorText(code);
    }
    return pipe;
}

bool peerIsCurrentUser(HANDLE pipe)
{
    // For a client's handle this is already the peer. For a server's handle it is our own process
    // id, and the next step asks for the client's instead.
    ULONG peer = 0;
    if (!GetNamedPipeServerProcessId(pipe, &peer))
        return false;
    // On the server's own handle the server is this process: the peer is the client.
    if (peer == GetCurrentProcessId() && !GetNamedPipeClientProcessId(pipe, &peer))
        return false;
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, peer));
    if (!process)
        return false;
    const std::vector<BYTE> own = userSidOf(GetCurrentProcess());
    const std::vector<BYTE> theirs = userSidOf(process.get());
    // Two SIDs that could not be read must not pass as equal, so both have to be there before they
    // are compared.
    return !own.empty() && !theirs.empty() && EqualSid(const_cast<BYTE *>(own.data()), const_cast<BYTE *>(theirs.data()));
}

} // namespace channelpipe

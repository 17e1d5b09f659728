#pragma once

// The channel "vpn_plugin" on Windows: a named pipe that only the current user can open, with
// no remote clients and no second server. Plain Win32, no Qt.

#include <windows.h>

#include <string>

namespace channelpipe {

/** The pipe's full name: \\.\pipe\<name>. */
std::wstring pathOf(const std::wstring &name);

/**
 * Creates an instance of the pipe, open only to the current user's SID and refusing remote
 * clients. With `first`, creation fails when any instance exists already (another server holds
 * the name). INVALID_HANDLE_VALUE on failure, with a text that says why in `error`.
 */
HANDLE createInstance(const std::wstring &path, bool first, std::string &error);

/**
 * Whether the process at the other end of a connected pipe runs as the current user: the
 * server's process for a client's handle, the client's for a server's handle.
 */
bool peerIsCurrentUser(HANDLE pipe);

} // namespace channelpipe

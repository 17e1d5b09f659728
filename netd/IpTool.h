#pragma once

#include <string>
#include <vector>

namespace netd {

/**
 * Runs iproute2's `ip` with the given arguments: posix_spawn of the binary itself, no shell, an
 * empty environment. Every argument is built from parsed binary values or from netd's own
 * constants, never copied from a caller's text. On failure `error` holds what `ip` said.
 */
bool runIp(const std::vector<std::string> &arguments, std::string &error);

} // namespace netd

#pragma once

#include <QtGlobal>

#include <optional>

/** @brief The user id of the process at the other end of a local socket, where the system tells it. */
std::optional<uint> peerUserId(qintptr socketDescriptor);

/** @brief Whether a local peer may be trusted: it runs as the current user or as root. */
bool isTrustedPeer(qintptr socketDescriptor);

#pragma once

#include <QtGlobal>

#include <optional>

/** @brief The user id of the process at the other end of a local socket, where the system tells it. */
std::optional<uint> peerUserId(qintptr socketDescriptor);

/**
 * @brief Whether a local peer may be trusted: on Linux it runs as the current user or as root;
 * on Windows it runs as the current user. Other systems are not checked.
 */
bool isTrustedPeer(qintptr socketDescriptor);

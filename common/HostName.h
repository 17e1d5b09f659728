#pragma once

#include <QString>

/**
 * @brief Whether a server address from outside may reach a socket or a tool: an IPv4 or IPv6
 * literal, or a host name of letters, digits, dots and hyphens that does not start with a
 * hyphen, at most 253 characters.
 */
bool isSafeHost(const QString &host);

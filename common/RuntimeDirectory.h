#pragma once

#include "Outcome.h"

#include <QString>

/**
 * @brief The user's private runtime directory, home of the channel's socket. It must be an
 * absolute path to a directory (not a link) that this user owns with mode 0700: anywhere else
 * another local user could take the channel's place or reach it.
 */
namespace RuntimeDirectory {

/** Whether `path` is such a private directory; the error says what is wrong with it. */
Outcome<void> checkPrivate(const QString &path);

/** The system's runtime location for this user, checked with `checkPrivate`. */
Outcome<QString> location();

} // namespace RuntimeDirectory

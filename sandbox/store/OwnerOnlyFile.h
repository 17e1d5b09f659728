#pragma once

#include <QFile>

/**
 * @brief Opens a file of the sandbox's data (codes, accounts, sessions) so that only its owner
 * may read or write it: a missing one is made 0600 at once, and one left more open by an older
 * sandbox is narrowed to 0600, whatever the directory's mode and the umask.
 */
bool openOwnerOnly(QFile &file, QIODevice::OpenMode mode);

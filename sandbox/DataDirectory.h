#pragma once

#include "Outcome.h"

#include <QString>

/**
 * @brief The sandbox's data directory as an absolute path. A missing one is made, owner-only
 * (0700); an existing one is used as it is, its mode untouched (it may be a shared directory).
 */
Outcome<QString> prepareDataDir(const QString &path);

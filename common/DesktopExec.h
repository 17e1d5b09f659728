#pragma once

#include "Outcome.h"

#include <QString>

/**
 * @brief A program path as the quoted first word of a desktop entry's Exec line, or why no
 * desktop entry can start it.
 */
Outcome<QString> desktopExecArgument(const QString &program);

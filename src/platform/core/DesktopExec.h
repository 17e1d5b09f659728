#pragma once

#include <QString>

/** @brief A program path as one quoted argument of a desktop entry's Exec line. */
QString desktopExecArgument(const QString &program);

#pragma once

#include <QString>

/**
 * @brief The flag emoji of a two-letter country code in any letter case ("gb" and "GB" give the
 * British flag): the regional indicator symbols of its first two letters. Empty for a code
 * shorter than two characters or one that does not start with two letters.
 */
QString countryFlag(const QString &countryCode);

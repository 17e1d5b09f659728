#pragma once

#include <QString>

/**
 * @brief Text for a place that reads markup (a notification body where the service advertises
 * "body-markup", a tray tooltip): &, <, > and both quotes escaped, so that names and messages
 * from outside show as the characters they are and never style, link or fetch anything.
 */
QString markupEscaped(const QString &text);

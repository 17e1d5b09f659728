#pragma once

#include "Outcome.h"

/** @brief Whether the desktop starts the client when the user logs in; each platform keeps it its own way. */
class LaunchAtLogin
{
public:
    virtual ~LaunchAtLogin() = default;
    virtual bool isEnabled() const = 0;
    /** Turns it on or off; the error says what the system refused. */
    virtual Outcome<void> setEnabled(bool enabled) = 0;
};

#pragma once

#include "SystemProxy.h"

/**
 * @brief The proxy stores this machine has: chosen for the session from `XDG_CURRENT_DESKTOP`
 * (then KDE's and GNOME's own session variables), and by name for a journal left behind.
 */
SystemProxy::Backends desktopProxyBackends();

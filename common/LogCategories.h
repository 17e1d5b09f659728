#pragma once

#include <QLoggingCategory>

// One category per subsystem of the three programs. Debug output is off until QT_LOGGING_RULES
// turns on a subsystem's, e.g. QT_LOGGING_RULES="tarnwick.api.debug=true". No category ever
// carries a session token, a sign-in code or a mail address.

// The client
Q_DECLARE_LOGGING_CATEGORY(lcApp)      ///< "tarnwick.app": start-up, the single instance, closing
Q_DECLARE_LOGGING_CATEGORY(lcApi)      ///< "tarnwick.api": requests to the service
Q_DECLARE_LOGGING_CATEGORY(lcDevice)   ///< "tarnwick.device": preferences and the secure store
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)  ///< "tarnwick.desktop": tray and notifications
Q_DECLARE_LOGGING_CATEGORY(lcI18n)     ///< "tarnwick.i18n": the language tables
Q_DECLARE_LOGGING_CATEGORY(lcServers)  ///< "tarnwick.servers": the server list, pings, the selection
Q_DECLARE_LOGGING_CATEGORY(lcTunnel)   ///< "tarnwick.tunnel": the client's side of the tunnel channel

// The tunnel service
Q_DECLARE_LOGGING_CATEGORY(lcTunneld)     ///< "tarnwick.tunneld": the channel, the tunnel's states
Q_DECLARE_LOGGING_CATEGORY(lcSystemProxy) ///< "tarnwick.systemproxy": the desktop's proxy settings

// The tunnel service and the relays. Their debug output is off unless a rule turns it on: it
// names every stream of a link, and in the tunnel service the stream's target.
Q_DECLARE_LOGGING_CATEGORY(lcLink)  ///< "tarnwick.link": the tunnel's links and their streams (see LinkLogToQt.h)
Q_DECLARE_LOGGING_CATEGORY(lcRelay) ///< "tarnwick.relay": admission, sessions and targets of a relay

// The sandbox
Q_DECLARE_LOGGING_CATEGORY(lcSandbox) ///< "tarnwick.sandbox": the stand-in service and its database

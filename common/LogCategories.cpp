/*
 * Defines the logging categories through which the client, the tunnel service, the relays and the
 * sandbox write their lines. QtInfoMsg is the lowest level on by default, so info, warning and
 * critical lines pass without any rule.
 */
#include "LogCategories.h"

Q_LOGGING_CATEGORY(lcApp, "tarnwick.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApi, "tarnwick.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevice, "tarnwick.device", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDesktop, "tarnwick.desktop", QtInfoMsg)
Q_LOGGING_CATEGORY(lcI18n, "tarnwick.i18n", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServers, "tarnwick.servers", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTunnel, "tarnwick.tunnel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTunneld, "tarnwick.tunneld", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSystemProxy, "tarnwick.systemproxy", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLink, "tarnwick.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRelay, "tarnwick.relay", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSandbox, "tarnwick.sandbox", QtInfoMsg)

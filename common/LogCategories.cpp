#include "LogCategories.h"

Q_LOGGING_CATEGORY(lcApp, "tarnwick.app")
Q_LOGGING_CATEGORY(lcApi, "tarnwick.api")
Q_LOGGING_CATEGORY(lcDevice, "tarnwick.device")
Q_LOGGING_CATEGORY(lcDesktop, "tarnwick.desktop")
Q_LOGGING_CATEGORY(lcI18n, "tarnwick.i18n")
Q_LOGGING_CATEGORY(lcServers, "tarnwick.servers")
Q_LOGGING_CATEGORY(lcTunnel, "tarnwick.tunnel")
Q_LOGGING_CATEGORY(lcTunneld, "tarnwick.tunneld")
Q_LOGGING_CATEGORY(lcSystemProxy, "tarnwick.systemproxy")
Q_LOGGING_CATEGORY(lcLink, "tarnwick.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRelay, "tarnwick.relay", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSandbox, "tarnwick.sandbox")

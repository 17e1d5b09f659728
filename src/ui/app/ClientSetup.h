#pragma once

#include "api/ApiClient.h"
#include "appearance/ColorSchemeSource.h"
#include "device/DevicePlatform.h"
#include "device/SecureStore.h"
#include "links/UrlOpener.h"
#include "servers/PingRunner.h"
#include "tunnel/VpnBridge.h"

#include <QLocale>
#include <QSettings>

#include <functional>
#include <memory>

class QQmlEngine;
class Registry;
class Translations;

/** @brief The parts of the platform the client runs on: the real ones in the program, fakes in tests. */
struct PlatformParts
{
    std::unique_ptr<SecureStore> secrets;
    std::unique_ptr<DevicePlatform> device;
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<UrlOpener> urlOpener;
    VpnEndpoint tunnelService;
    ApiClient::Service service;
    /** Reads the system's preferred locale: at start-up, and again whenever the system reports a change. */
    std::function<QLocale()> systemLocale;
    QString version;
    std::unique_ptr<PingRunner> pingRunner;
    /** The desktop's light or dark preference, which the theme follows. */
    std::unique_ptr<ColorSchemeSource> colorScheme;

    /** The machine's own stores, services and the built-in profile. */
    static PlatformParts system();
};

/**
 * Creates the client's long-lived objects in the registry: the services first, then the state
 * holders in their fixed order, each holder's start-up step running as it is registered.
 */
void registerClient(Registry &registry, PlatformParts parts);

/** Looks every text of the engine's interface up again whenever the language changes. */
void followLanguage(QQmlEngine &engine, const Translations &translations);

/*
 * Wires one device's stores, identifier and request pipeline together; the members are built in
 * the order of their declaration, so the settings find `dir` and `secrets` ready, and the client
 * finds the settings.
 */
#include "SandboxClient.h"

#include "Profile.h"
#include "support/Await.h"

#include <QSettings>

SandboxClient::SandboxClient(const QUrl &siteRoot, const QString &machineId, std::optional<QString> requestSalt)
    : platform(machineId, QStringLiteral("Sandbox Test Machine")),
      settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), secrets),
      client(ApiClient::Service{siteRoot, requestSalt.value_or(Profile::builtIn().requestSalt), Profile::builtIn().trustedCaPem},
             devices, settings, [this] {
                 ++signInRejections;
                 // Dropping the token leaves the device signed out after a rejection.
                 settings.forgetToken();
             })
{
}

QString SandboxClient::uid()
{
    // Waits for the asynchronous lookup; a failure becomes an empty text.
    const auto identifier = await(devices.deviceIdentifier());
    return identifier.ok() ? identifier.value() : QString();
}

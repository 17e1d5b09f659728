#include "PortalColorScheme.h"

#include "LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint preferDark = 1;

} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject *parent) : ColorSchemeSource(parent), m_bus(std::move(bus))
{
}

void PortalColorScheme::start()
{
    if (!m_bus.isConnected())
        return;
    // Listening first: a change between the read and its answer is not lost. By path and
    // interface alone: the portal may not own its name yet (the read is what starts it).
    m_bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        finished->deleteLater();
        // A desktop without the portal or without the setting simply has no preference.
        if (reply.isError())
            qCDebug(lcDesktop).noquote() << "No colour scheme from the settings portal:" << reply.error().message();
        else
            setDark(prefersDark(reply.value().variant()));
    });
}

bool PortalColorScheme::prefersDark(const QVariant &value)
{
    // Read wraps the value in one more variant than SettingChanged does.
    QVariant inner = value;
    for (int wrapping = 0; wrapping < 2 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++wrapping)
        inner = inner.value<QDBusVariant>().variant();
    return inner.metaType() == QMetaType::fromType<uint>() && inner.toUInt() == preferDark;
}

void PortalColorScheme::settingChanged(const QDBusMessage &signal)
{
    const QVariantList arguments = signal.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceGroup && arguments.at(1).toString() == colorSchemeKey)
        setDark(prefersDark(arguments.at(2)));
}

/*
 * Puts the recorder on a message bus and answers the notification calls that arrive there, keeping
 * each Notify in a list for the test to look at.
 */
#include "NotificationRecorder.h"

bool NotificationRecorder::serve(const QString &address)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("notification-recorder"));
    // The object goes up before the name is claimed, so whoever sees the name appear can already
    // call it.
    return bus.isConnected()
           && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
           && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint NotificationRecorder::Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                                  const QString &body, const QStringList &, const QVariantMap &hints, int)
{
    m_messages.append({appName, replacesId, appIcon, summary, body, hints});
    // The count after appending serves as the id: the first message gets 1, the second 2, never 0,
    // which in a later replacesId means "replaces nothing".
    return uint(m_messages.size());
}

QStringList NotificationRecorder::GetCapabilities() const
{
    return m_bodyMarkup ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")} : QStringList{QStringLiteral("body")};
}

void NotificationRecorder::CloseNotification(uint)
{
}

QString NotificationRecorder::GetServerInformation(QString &vendor, QString &version, QString &specVersion) const
{
    // Over D-Bus the return value is the first output, and these references follow it in order.
    vendor = QStringLiteral("Tarnwick tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("notification-recorder");
}

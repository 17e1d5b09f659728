#include "FreedesktopNotifier.h"

#include "DesktopEntry.h"
#include "core/LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
}

void FreedesktopNotifier::notify(const QString &title, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), DesktopEntry::id},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // -1: the service decides how long the message stays.
    call << DesktopEntry::name << m_shownId << DesktopEntry::id << title << body << QStringList() << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError())
            qCWarning(lcDesktop).noquote() << "The desktop's notification service did not take a message:" << reply.error().message();
        else
            m_shownId = reply.value();
        finished->deleteLater();
    });
}

/*
 * Sends messages over D-Bus without blocking the window. The first message is held while the
 * service is asked for its capabilities; the answer settles whether bodies are escaped, and the
 * held message then goes out. Later messages are sent directly. Each successful answer gives the
 * id that the next message passes along to replace the one shown.
 */
#include "FreedesktopNotifier.h"

#include "DesktopEntry.h"
#include "MarkupText.h"
#include "LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
}

namespace {

QDBusMessage serviceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

} // namespace

void FreedesktopNotifier::notify(const QString &title, const QString &body)
{
    if (m_bodyMarkup) {
        send(title, body);
        return;
    }
    // There is one slot, not a queue: if A is waiting when B arrives, only B is sent.
    m_waiting = std::pair(title, body);
    askForCapabilities();
}

void FreedesktopNotifier::askForCapabilities()
{
    // Sets the flag and reads its old value in one step, so messages that arrive during a query do
    // not start another.
    if (std::exchange(m_asking, true))
        return;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(serviceCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<QStringList> reply = *finished;
        finished->deleteLater();
        m_asking = false;
        // Without an answer this message is escaped, and the next one asks again.
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        // Empties the slot before sending, so the message cannot go out twice.
        const auto waiting = std::exchange(m_waiting, std::nullopt);
        if (waiting)
            send(waiting->first, waiting->second);
    });
}

void FreedesktopNotifier::send(const QString &title, const QString &body)
{
    // While the capabilities are unknown value_or(true) chooses escaping, so "a < b" travels as "a
    // &lt; b".
    QDBusMessage call = serviceCall(QStringLiteral("Notify"));
    // The urgency hint must travel as a D-Bus byte, hence uchar and not int.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), DesktopEntry::id},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    // The summary is always plain text; -1: the service decides how long the message stays.
    call << DesktopEntry::name << m_shownId << DesktopEntry::id << title << (m_bodyMarkup.value_or(true) ? markupEscaped(body) : body)
         << QStringList() << hints << -1;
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

/*
 * Reports waking from sleep and network changes on Linux as the signals of the base class. The
 * constructor subscribes to logind and NetworkManager on the system bus and asks whether
 * NetworkManager is running. If it is not, or there is no bus, a netlink socket listens for route
 * changes instead. That socket is drained in readRoutes, which leaves the parsing to
 * changesDefaultRoute and emits one signal for a whole burst.
 */
#include "LinuxWakeEvents.h"

#include "LogCategories.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <utility>

namespace {
const QString logind = QStringLiteral("org.freedesktop.login1");
const QString networkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
// NM_STATE_CONNECTED_GLOBAL: the computer reaches the internet again.
constexpr uint connectedGlobal = 70;
// Route messages are small; a burst beyond this many reads at once waits for the next wake-up.
constexpr int maxReadsPerWakeUp = 16;
} // namespace

LinuxWakeEvents::LinuxWakeEvents(QDBusConnection bus, QObject *parent) : WakeEvents(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected()) {
        qCInfo(lcDesktop) << "No system bus: waking from sleep is not heard; network changes come from the kernel";
        watchRoutes();
        return;
    }
    // These connections are made by name at run time, so the slots' parameter types must match the
    // signals' D-Bus signatures; the compiler does not check them.
    m_bus.connect(logind, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                  QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    m_bus.connect(networkManager, networkManagerPath, networkManager, QStringLiteral("StateChanged"), this,
                  SLOT(networkManagerStateChanged(uint)));
    m_bus.connect(networkManager, networkManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                  this, SLOT(networkManagerPropertiesChanged(QString, QVariantMap, QStringList)));

    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
                             << networkManager;
    // Asked without blocking, so the client's start does not wait for the bus.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<bool> running = *finished;
        // An error counts as not running, so a failed query still leaves a source of network
        // events.
        if (running.isError() || !running.value())
            watchRoutes();
    });
}

LinuxWakeEvents::~LinuxWakeEvents()
{
    // The notifier goes first, so that it does not watch a descriptor that is already closed.
    m_routeNotifier.reset();
    if (m_routeSocket >= 0)
        ::close(m_routeSocket);
}

void LinuxWakeEvents::prepareForSleep(bool sleeping)
{
    // logind sends the signal twice, with true before sleep and false after it; only the second is
    // a wake-up.
    if (!sleeping)
        Q_EMIT resumed();
}

void LinuxWakeEvents::networkManagerStateChanged(uint state)
{
    // The other states, passed through while a link goes down or comes up, raise nothing.
    if (state == connectedGlobal)
        Q_EMIT networkChanged();
}

// Covers a move between links, say from Wi-Fi to cable, where the overall state can stay the same
// and StateChanged is silent. The new value is not read.
void LinuxWakeEvents::networkManagerPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    Q_UNUSED(invalidated)
    if (interface == networkManager && changed.contains(QStringLiteral("PrimaryConnection")))
        Q_EMIT networkChanged();
}

void LinuxWakeEvents::watchRoutes()
{
    // Non-blocking, because readRoutes reads until nothing is left and would otherwise hang the
    // event loop on the last read.
    m_routeSocket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // Binding is what joins the two route groups. On failure the descriptor goes back to -1, so
    // the destructor does not close it again.
    if (m_routeSocket < 0 || ::bind(m_routeSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        qCWarning(lcDesktop) << "Cannot hear the kernel's route changes; a network change will not bring the tunnel back";
        if (m_routeSocket >= 0)
            ::close(std::exchange(m_routeSocket, -1));
        return;
    }
    m_routeNotifier = std::make_unique<QSocketNotifier>(m_routeSocket, QSocketNotifier::Read);
    connect(m_routeNotifier.get(), &QSocketNotifier::activated, this, &LinuxWakeEvents::readRoutes);
}

void LinuxWakeEvents::readRoutes()
{
    // The bytes are read in place as nlmsghdr, so the buffer needs that type's alignment.
    alignas(nlmsghdr) std::array<char, 8192> buffer{};
    bool changed = false;
    for (int read = 0; read < maxReadsPerWakeUp; ++read) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t size = ::recvfrom(m_routeSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&sender), &senderSize);
        if (size <= 0)
            break;
        // Only the kernel speaks for the routes: a message from another process is no event.
        if (sender.nl_pid == 0 && changesDefaultRoute(buffer.data(), size))
            changed = true;
    }
    if (changed)
        Q_EMIT networkChanged();
}

bool LinuxWakeEvents::changesDefaultRoute(const char *data, qsizetype size)
{
    int left = int(qMin<qsizetype>(size, INT_MAX));
    // NLMSG_NEXT lowers left by each message's aligned length, and NLMSG_OK ends the walk when the
    // next header or its stated length does not fit in what is left.
    for (auto *header = reinterpret_cast<const nlmsghdr *>(data); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type != RTM_NEWROUTE && header->nlmsg_type != RTM_DELROUTE)
            continue;
        // The message must be long enough to hold an rtmsg before its fields are read.
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
            return false;
        const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(header));
        if (route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN)
            return true;
    }
    return false;
}

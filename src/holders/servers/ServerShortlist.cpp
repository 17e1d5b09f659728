/*
 * Keeps two lists of "host:port" keys, starred and recently connected, loaded from the settings on
 * construction. A change is applied in memory, saved and then signalled. The automatic entry has
 * an empty key, which the key check turns away.
 */
#include "ServerShortlist.h"

#include "device/SettingsStore.h"

#include <limits>

namespace {

bool isServerKey(const QString &key)
{
    // The host may itself hold colons (IPv6): the port follows the last one.
    const qsizetype colon = key.lastIndexOf(u':');
    bool isNumber = false;
    // "host:443" passes and "host:70000" is out of range; with ":443" or an empty key `colon` is
    // below 1, so `isNumber` stays false.
    const int port = colon > 0 ? key.mid(colon + 1).toInt(&isNumber) : 0;
    return isNumber && port > 0 && port <= 65535;
}

QStringList serverKeys(const QStringList &saved, qsizetype limit)
{
    QStringList keys;
    // The first of equal keys wins, and refused ones do not use up the limit.
    for (const QString &key : saved)
        if (keys.size() < limit && isServerKey(key) && !keys.contains(key))
            keys << key;
    return keys;
}

} // namespace

ServerShortlist::ServerShortlist(SettingsStore &settings, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_favourites(serverKeys(settings.favouriteServers(), std::numeric_limits<qsizetype>::max())),
      m_recent(serverKeys(settings.recentServers(), recentCount))
{
}

QString ServerShortlist::keyOf(const Address &server)
{
    // Name and country are left out, so a renamed server keeps its star.
    return server.isAutomatic() ? QString() : server.ip + u':' + QString::number(server.port);
}

bool ServerShortlist::isFavourite(const Address &server) const
{
    return !server.isAutomatic() && m_favourites.contains(keyOf(server));
}

void ServerShortlist::toggleFavourite(const Address &server)
{
    const QString key = keyOf(server);
    if (!isServerKey(key))
        return;
    if (!m_favourites.removeOne(key))
        m_favourites << key;
    m_settings.setFavouriteServers(m_favourites);
    Q_EMIT changed();
}

void ServerShortlist::recordConnected(const Address &server)
{
    const QString key = keyOf(server);
    if (!isServerKey(key) || (!m_recent.isEmpty() && m_recent.constFirst() == key))
        return;
    // Removing before prepending keeps keys unique: A, B, C becomes C, A, B when C connects.
    m_recent.removeOne(key);
    m_recent.prepend(key);
    if (m_recent.size() > recentCount)
        m_recent.resize(recentCount);
    m_settings.setRecentServers(m_recent);
    Q_EMIT changed();
}

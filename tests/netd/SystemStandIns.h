#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QSet>
#include <QStringList>

/** @brief polkit's authority as netd asks it: it authorizes the listed uids for one action. */
class PolkitStandIn : public QDBusVirtualObject
{
public:
    explicit PolkitStandIn(QSet<uint> authorizedUids)
        : m_authorized(std::move(authorizedUids))
    {
    }
    /** One line per question: "<action> <subject kind> uid=<uid> flags=<flags> start-time-given=<bool>". */
    QStringList questions;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QSet<uint> m_authorized;
};

/** @brief systemd-resolved's manager: it records each call as text and answers with success. */
class ResolvedStandIn : public QDBusVirtualObject
{
public:
    /** e.g. "SetLinkDNS 7 2:198.18.0.53 10:fd54:776b::53", "SetLinkDomains 7 '':true", "FlushCaches". */
    QStringList calls;
    /** A method that answers with an error, as a resolved that refuses a link would. */
    QString refused;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
};

/**
 * @brief A private system bus (dbus-daemon with a configuration of its own) on which the stand-ins
 * own polkit's and resolved's names.
 */
class PrivateSystemBus
{
public:
    ~PrivateSystemBus();
    /** Starts the bus in `dir` and serves the stand-ins on it; an error text, or empty. */
    QString start(const QString &dir, PolkitStandIn &polkit, ResolvedStandIn &resolved);
    QString address() const { return m_address; }

private:
    qint64 m_pid = 0;
    QString m_address;
    QDBusConnection m_bus{QString()};
};

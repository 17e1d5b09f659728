#pragma once

#include "ChannelTalker.h"
#include "FarSide.h"
#include "TunnelFixture.h"
#include "netd/SystemStandIns.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

/**
 * @brief Full-device mode's whole cast for a test or a bench that runs in a network namespace of
 * its own: "the internet" (FarSide) with a web page on port 8080, a DNS server that knows
 * "page.far.test", and a relay whose resolver it is; on this computer the network helper, asking
 * a polkit stand-in that authorizes root on a private system bus, and the tunnel service, spoken
 * to over its channel. The programs' paths come from the build (TARNWICK_TUNNELD, …).
 */
class FullDeviceRig
{
public:
    /** Starts everything; an error text, or empty. */
    QString setUp();
    /** Starts the tunnel service (again, after a kill) and connects the channel to it. */
    QString startService();
    /** Starts a full-device tunnel; the status event that settled it (connected, or failed), or none. */
    std::optional<QJsonObject> connectFullDevice(bool killSwitch);

    ChannelTalker &channel() { return m_channel; }
    FarSide &far() { return m_far; }
    ChildProcess &service() { return m_service; }
    quint16 relayPort() const { return m_relayPort; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    static constexpr const char *pageHost = "page.far.test";
    static constexpr char pageBody[] = "<html><body>far side page</body></html>\n";

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    FarSide m_far;
    PolkitStandIn m_polkit{{0}};
    ResolvedStandIn m_resolved;
    PrivateSystemBus m_systemBus;
    ChildProcess m_netd;
    ChildProcess m_service;
    ChannelTalker m_channel;
    quint16 m_relayPort = 0;
};

inline bool hasStatus(const QJsonObject &data, int status)
{
    return data.value(QStringLiteral("status")).toInt(-1) == status;
}

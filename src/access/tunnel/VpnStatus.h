#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

/** @brief The tunnel states as the tunnel service reports them and as the screens show them. */
namespace VpnState {
Q_NAMESPACE

/** The tunnel service's own status; the number is what travels on the channel. */
enum class VpnStatus {
    Disconnected = 0, ///< no tunnel: never started, stopped, or ended by a failure
    Connecting = 1,   ///< started, first handshake with the server under way
    Connected = 2,    ///< traffic flows through the local proxies
};
Q_ENUM_NS(VpnStatus)

/** The screens' view of the tunnel. */
enum class ConnectState {
    Disconnected, ///< the button offers to connect
    Connecting,   ///< a connect was asked for and has not ended
    Connected,    ///< the tunnel runs
};
Q_ENUM_NS(ConnectState)

} // namespace VpnState

using VpnState::ConnectState;
using VpnState::VpnStatus;

/** "VpnStatus.connected" */
QString toString(VpnStatus status);
/** "ConnectState.connecting" */
QString toString(ConnectState state);

/** @brief One status report of the tunnel service. */
struct StatusEvent
{
    VpnStatus status = VpnStatus::Disconnected;
    std::optional<QString> error;
    /** While connected: whether the desktop's applications were pointed at the tunnel. */
    std::optional<bool> systemProxy = std::nullopt;
    /** The tunnel carries the whole device's traffic and DNS. */
    bool fullDevice = false;
    /** No tunnel runs, yet the internet is held blocked since the last one dropped. */
    bool blocking = false;

    /**
     * Reads {"status":0..2,"error":"…","systemProxy":bool,"fullDevice":bool,"blocking":bool}; none
     * when "status" is missing or out of range. A flag that is absent or no boolean reads as false.
     */
    static std::optional<StatusEvent> fromMap(const QJsonObject &map);
    QJsonObject toMap() const;
    QString toString() const;

    friend bool operator==(const StatusEvent &, const StatusEvent &) = default;
};

Q_DECLARE_METATYPE(StatusEvent)

/*
 * Turns channel requests into starts and stops of the tunnel engine and publishes the resulting
 * state. A start is checked in full, becomes engine settings and is answered at once; what the
 * engine reports later comes back as a queued call through report() and setStatus(). setStatus()
 * is where the state changes: it moves the desktop's proxy settings first, then stores the state,
 * then broadcasts it. The start/stop counter ties each report to its tunnel, so it has to go up
 * before the engine is told anything.
 */
#include "TunnelService.h"

#include "LogCategories.h"
#include "SystemProxy.h"
#include "TunnelConfig.h"

#include <QPointer>

namespace {

ChannelMessage::Reply success(qint64 id, const QJsonValue &result = true)
{
    return {id, result, false, {}, {}};
}

ChannelMessage::Reply failure(qint64 id, const QString &code, const QString &message)
{
    return {id, {}, true, code, message};
}

// For the log only; clients get the number from statusMap(). A state without a case here is logged
// as "?".
const char *nameOf(TunnelState state)
{
    switch (state) {
    case TunnelState::Disconnected: return "disconnected";
    case TunnelState::Connecting: return "connecting";
    case TunnelState::Connected: return "connected";
    }
    return "?";
}

/** A flag of "start": its value, `absent` when the request leaves it out, none when it is not a flag. */
std::optional<bool> flagOf(const QJsonObject &arguments, const QString &name, bool absent)
{
    const QJsonValue value = arguments.value(name);
    // A missing key reads as undefined, which differs from an explicit null: null is no flag and
    // gets the request refused.
    if (value.isUndefined())
        return absent;
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// toUInt() gives 0 for text that is no number and the cast keeps the low 16 bits (70000 would
// become 4464), so the ports must have been validated by the configuration's parser. The
// fullDevice and killSwitch settings are not filled in here; start() adds them from the request.
TunnelSettings settingsFor(const TunnelConfig &config, const TunnelService::Options &options)
{
    TunnelSettings settings;
    settings.remoteHost = config.remoteIp.toStdString();
    settings.remotePort = std::uint16_t(config.remotePort.toUInt());
    settings.socksPort = std::uint16_t(config.socksPort.toUInt());
    settings.httpPort = std::uint16_t(config.httpPort.toUInt());
    settings.credentials = {config.deviceId.toStdString(), config.code.toStdString(), std::to_string(config.time), config.sign.toStdString(), {}};
    settings.extraCaPem = options.extraCaPem.toStdString();
    settings.requestTimeLimit = options.requestTimeLimit;
    settings.netHelperSocket = options.netHelperSocket.toStdString();
    return settings;
}

} // namespace

TunnelService::TunnelService(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_channel([this](const ChannelMessage::Request &request) { return handle(request); })
{
}

QString TunnelService::listen(const QString &socketPath)
{
    const QString error = m_channel.listen(socketPath);
    if (error.isEmpty()) {
        // A kill switch that a killed service left holding shows at once, and the next stop lifts it.
        QPointer<TunnelService> self(this);
        m_engine.recallBlock(m_options.netHelperSocket.toStdString(), [self] {
            // Queued, so that the state is read on the service's own event loop. It is checked
            // there and not earlier because a start may have come in meanwhile, and its status
            // must not be followed by a needless event.
            QMetaObject::invokeMethod(
                self, [self] { if (self && self->m_state == TunnelState::Disconnected) self->broadcastStatus(); }, Qt::QueuedConnection);
        });
    }
    return error;
}

ChannelMessage::Reply TunnelService::handle(const ChannelMessage::Request &request)
{
    if (request.method == QLatin1String("start"))
        return start(request.id, request.arguments);
    if (request.method == QLatin1String("stop")) {
        // Stopping an idle service succeeds too. It sends no event unless an error text from the
        // last tunnel is still shown, which the stop clears.
        shutDown();
        return success(request.id);
    }
    if (request.method == QLatin1String("getStatus"))
        return success(request.id, statusMap());
    if (request.method == QLatin1String("getTraffic"))
        return success(request.id, trafficMap());
    return failure(request.id, QStringLiteral("unknown_method"), QStringLiteral("Unknown method"));
}

ChannelMessage::Reply TunnelService::start(qint64 id, const QJsonObject &arguments)
{
    const QJsonValue text = arguments.value(QStringLiteral("config"));
    if (!text.isString())
        return failure(id, QStringLiteral("config_rejected"), QStringLiteral("Invalid tunnel configuration: \"config\" must be a text"));
    const auto config = TunnelConfig::fromText(text.toString());
    if (!config.ok()) // the running tunnel, if any, stays as it is
        return failure(id, QStringLiteral("config_rejected"), config.error());
    // Absent in a request means the client's default.
    const auto systemProxy = flagOf(arguments, QStringLiteral("systemProxy"), true);
    const auto fullDevice = flagOf(arguments, QStringLiteral("fullDevice"), false);
    const auto killSwitch = flagOf(arguments, QStringLiteral("killSwitch"), true);
    // All flags are checked before anything changes, so a refused request leaves the counter, the
    // wanted flags and the engine untouched.
    for (const auto &[flag, name] : {std::pair{systemProxy, "systemProxy"}, std::pair{fullDevice, "fullDevice"}, std::pair{killSwitch, "killSwitch"}}) {
        if (!flag)
            return failure(id, QStringLiteral("config_rejected"), QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name)));
    }

    // From here on the previous tunnel's reports are stale. With generation 4 running, this start
    // becomes 5, and a report of 4 still waiting in the event queue is dropped by report().
    const quint64 generation = ++m_generation;
    // Stored before any setStatus() call, since followSystemProxy() and statusMap() read these
    // fields.
    m_systemProxyWanted = *systemProxy;
    m_fullDeviceWanted = *fullDevice;
    m_ports = {std::uint16_t(config->socksPort.toUInt()), std::uint16_t(config->httpPort.toUInt())};
    TunnelSettings settings = settingsFor(config.value(), m_options);
    settings.fullDevice = *fullDevice;
    settings.killSwitch = *killSwitch;
    QPointer<TunnelService> self(this);
    // The callback carries its own generation and a copy of the error text. The queued call keeps
    // the order right: even a report made while the engine is still starting is handled after
    // "connecting" has been set below, and so cannot be overwritten by it.
    const std::string error = m_engine.start(std::move(settings), [self, generation](TunnelState state, const std::string &error) {
        QMetaObject::invokeMethod(
            self, [self, generation, state, error] { if (self) self->report(generation, state, QString::fromStdString(error)); }, Qt::QueuedConnection);
    });
    if (!error.empty()) {
        // The status event carries the failure as well as the reply, and reaching Disconnected
        // also restores the desktop's proxy settings.
        setStatus(TunnelState::Disconnected, QString::fromStdString(error));
        return failure(id, QStringLiteral("start_failed"), QString::fromStdString(error));
    }
    // When this start replaces a connected tunnel, the desktop's proxy settings stay as they are
    // until the new one connects or fails.
    setStatus(TunnelState::Connecting, {});
    return success(id);
}

void TunnelService::shutDown()
{
    // Raised before the engine stops, so that whatever it reports while stopping is already stale.
    // The status is then set directly, without waiting for the event loop, because the service may
    // be about to end.
    ++m_generation;
    m_engine.stop();
    setStatus(TunnelState::Disconnected, {});
}

void TunnelService::report(quint64 generation, TunnelState state, const QString &error)
{
    if (generation == m_generation)
        setStatus(state, error);
}

void TunnelService::setStatus(TunnelState state, const QString &error)
{
    // The same state with another error text still counts as a change and goes out.
    if (state == m_state && error == m_error)
        return;
    // Must run before m_state is assigned: it compares the old state with the new one to recognise
    // the moment of connecting.
    followSystemProxy(state);
    m_state = state;
    m_error = error;
    if (error.isEmpty())
        qCInfo(lcTunneld).noquote() << "Tunnel" << nameOf(state);
    else
        qCInfo(lcTunneld).noquote() << "Tunnel" << nameOf(state) << "-" << error;
    broadcastStatus();
}

void TunnelService::broadcastStatus()
{
    m_channel.broadcast({QString::fromLatin1(ChannelMessage::statusEventName), statusMap()});
}

void TunnelService::followSystemProxy(TunnelState state)
{
    if (!m_options.systemProxy)
        return;
    // Applied before "connected" goes out and restored before "disconnected" does, so that what
    // the client shows is already true of the desktop. A redial keeps the desktop pointed here.
    const bool nowConnected = state == TunnelState::Connected && m_state != TunnelState::Connected;
    if (nowConnected && m_systemProxyWanted) {
        // Runs on the step into Connected only, so a new error text while connected does not apply
        // the settings again. The result is kept, because statusMap() reports what was achieved
        // and not what was asked.
        m_systemProxySet = m_options.systemProxy->apply(m_ports);
    } else if (nowConnected || state == TunnelState::Disconnected) {
        // Also reached when a tunnel connects that did not want the system proxy: it may have
        // replaced one that did, whose settings were left in place during the redial.
        m_options.systemProxy->restore();
        m_systemProxySet = false;
    }
}

QJsonObject TunnelService::statusMap() const
{
    // The enumerator's number goes over the channel, so reordering TunnelState changes what
    // clients read.
    QJsonObject map{{QStringLiteral("status"), int(m_state)}};
    if (m_state == TunnelState::Connected) {
        map.insert(QStringLiteral("systemProxy"), m_systemProxySet);
        if (m_fullDeviceWanted)
            map.insert(QStringLiteral("fullDevice"), true); // a full-device tunnel connects only once its capture runs
    }
    if (m_state == TunnelState::Disconnected && m_engine.blocking())
        map.insert(QStringLiteral("blocking"), true);
    if (!m_error.isEmpty())
        map.insert(QStringLiteral("error"), m_error);
    return map;
}

QJsonObject TunnelService::trafficMap() const
{
    // A JSON number is exact up to 2^53; no tunnel carries that much.
    constexpr std::uint64_t largestExact = (std::uint64_t(1) << 53) - 1;
    const TrafficReading traffic = m_engine.traffic();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(traffic.since.time_since_epoch()).count();
    // The limit is applied before the cast to a signed type, so a larger counter stays at
    // 9007199254740991 instead of turning negative.
    return {{QStringLiteral("up"), qint64(std::min(traffic.sent, largestExact))},
            {QStringLiteral("down"), qint64(std::min(traffic.received, largestExact))},
            {QStringLiteral("since"), qint64(since)}};
}

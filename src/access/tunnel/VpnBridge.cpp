/*
 * Turns awaited calls into numbered requests on a local socket and matches the replies by id. A
 * request first makes sure that the channel is connected, then writes one message and sleeps on
 * repliesChanged until its id turns up in m_replies or its time runs out. In the other direction
 * readMessages cuts the bytes into lines, and handle files replies under their id and passes
 * status reports on as a signal. When an open channel is lost, closeChannel files a failure for
 * each waiting request, so that they wake through the same path as for a real reply.
 */
#include "VpnBridge.h"

#include "Delays.h"
#include "LogCategories.h"
#include "PeerCredentials.h"
#include "i18n/Translations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>

using namespace std::chrono_literals;

namespace {
// How long a freshly started service may take to open its channel.
constexpr auto serviceStartLimit = 5000ms;
// Pause before each new attempt while the service starts; at the stated delays 5000 ms leaves room
// for at most about 50 attempts.
constexpr auto retryPause = 100ms;
// A restore run gives the proxy settings back within milliseconds; past this, the channel is tried anyway.
constexpr auto restoreRunLimit = 3000ms;
} // namespace

VpnBridge::VpnBridge(VpnEndpoint endpoint, const Translations &texts, QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_texts(texts)
{
}

QString VpnBridge::text(const char *key) const
{
    return m_texts.translate(QString::fromLatin1(key));
}

VpnBridge::~VpnBridge()
{
    // From here on no socket signal reaches the bridge, so the teardown can neither start another
    // restore run nor emit a status.
    if (m_socket)
        m_socket->disconnect(this);
    // The process would be killed with its object: let it finish putting the settings back.
    if (m_restoreRun)
        m_restoreRun->waitForFinished(int(restoreRunLimit.count()));
}

VpnEndpoint VpnBridge::defaultEndpoint()
{
    const auto socketPath = ChannelMessage::socketPath();
    // Found next to the client, with the platform's suffix (".exe" on Windows); empty when missing.
    const QString servicePath =
        QStandardPaths::findExecutable(QStringLiteral("tarnwick-tunneld"), {QCoreApplication::applicationDirPath()});
    // An error from socketPath() ends up in `unusable`, and open() fails with it before it touches
    // a socket.
    return {socketPath.value_or(QString()), servicePath, socketPath.error()};
}

QCoro::Task<StartResult> VpnBridge::start(QString config, TunnelOptions options)
{
    const QJsonObject arguments{{QStringLiteral("config"), config},
                                {QStringLiteral("systemProxy"), options.systemProxy},
                                {QStringLiteral("fullDevice"), options.fullDevice},
                                {QStringLiteral("killSwitch"), options.killSwitch}};
    const Answer answer = co_await request(QStringLiteral("start"), arguments, startLimit);
    // handle() sets `refused` for a reply marked as failed; a timeout, a lost channel or a failed
    // opening leaves it false.
    co_return StartResult{answer.reply.ok(), answer.refused, answer.reply.error()};
}

QCoro::Task<Outcome<void>> VpnBridge::stop()
{
    const Answer answer = co_await request(QStringLiteral("stop"), QJsonObject(), stopLimit);
    co_return answer.reply.ok() ? Outcome<void>() : Outcome<void>::failureOf(answer.reply);
}

QCoro::Task<Outcome<StatusEvent>> VpnBridge::getStatus()
{
    using Result = Outcome<StatusEvent>;
    const Answer answer = co_await request(QStringLiteral("getStatus"), QJsonObject(), statusLimit);
    if (!answer.reply.ok())
        co_return Result::failure(answer.reply.error());
    // A value that is no object becomes an empty one here, has no "status" and so ends in the
    // failure below.
    const auto event = StatusEvent::fromMap(answer.reply.value().toObject());
    if (!event)
        co_return Result::failure(text("tunnel_service_unreadable_status"));
    co_return Result(*event);
}

QCoro::Task<std::optional<TrafficCounts>> VpnBridge::getTraffic()
{
    const Answer answer = co_await request(QStringLiteral("getTraffic"), QJsonObject(), statusLimit);
    if (!answer.reply.ok())
        co_return std::nullopt;
    auto counts = TrafficCounts::fromMap(answer.reply.value().toObject());
    if (!counts)
        qCWarning(lcTunnel) << "Ignored traffic counts out of bounds from the tunnel service";
    co_return counts;
}

// Several requests may wait side by side, each for its own id. The parameters are taken by value
// because the coroutine still reads them after a suspension, when a caller's temporaries may be
// gone.
QCoro::Task<VpnBridge::Answer> VpnBridge::request(QString method, QJsonObject arguments, std::chrono::milliseconds limit)
{
    using Result = Outcome<QJsonValue>;
    const auto opened = co_await ensureOpen();
    if (!opened.ok())
        co_return Answer{Result::failure(opened.error())};

    const qint64 id = m_nextId++;
    // Must come before the write: handle() drops a reply whose id is not in this set, and
    // closeChannel() fails just the ids it finds here.
    m_waiting.insert(id);
    m_socket->write(ChannelMessage::encode(ChannelMessage::Request{id, method, arguments}));

    // The clock starts once the channel is open, so starting the service does not use up the
    // request's limit.
    QElapsedTimer waited;
    waited.start();
    const auto deadline = Delays::scaled(limit);
    // repliesChanged fires for any reply, so each wake looks for this id and otherwise waits on
    // with the time that is left. With a limit of 3000 ms, a wake by another request's reply after
    // 1200 ms leaves 1800 ms.
    while (!m_replies.contains(id)) {
        const auto left = deadline - std::chrono::milliseconds(waited.elapsed());
        bool replied = false;
        if (left > 0ms)
            replied = co_await m_tasks.signal(this, &VpnBridge::repliesChanged, left);
        if (!replied) {
            // If the id stayed, a late reply would be filed in m_replies with nobody left to
            // collect it.
            m_waiting.remove(id);
            co_return Answer{Result::failure(
                m_texts.translateWith(QStringLiteral("tunnel_service_no_answer"), {{QStringLiteral("request"), method}}))};
        }
    }
    m_waiting.remove(id);
    auto answer = m_replies.extract(id);
    co_return std::move(answer.mapped());
}

QCoro::Task<Outcome<void>> VpnBridge::ensureOpen()
{
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState)
        co_return Outcome<void>();
    // Openings are joined rather than run side by side, because each tryConnect() replaces
    // m_socket and would discard the other's connection.
    co_return co_await m_opening.join([this] { return open(); });
}

QCoro::Task<Outcome<void>> VpnBridge::open()
{
    if (!m_endpoint.unusable.isEmpty())
        co_return Outcome<void>::failure(m_endpoint.unusable);
    co_await waitForRestoreRun();
    // A service that already listens is used first; the program file matters only when nobody
    // answers.
    if (!co_await tryConnect()) {
        if (m_endpoint.servicePath.isEmpty() || !QFileInfo(m_endpoint.servicePath).isExecutable())
            co_return Outcome<void>::failure(text("tunnel_service_not_installed"));
        // Detached, so the service does not end with this process. Its readiness shows only in the
        // channel accepting a connection, hence the loop below.
        if (!QProcess::startDetached(m_endpoint.servicePath, {}))
            co_return Outcome<void>::failure(text("tunnel_service_start_failed"));
        QElapsedTimer waited;
        waited.start();
        bool connected = false;
        // The time is tested before the pause, so at 4950 ms one more pause and attempt still
        // follow and end past 5000 ms.
        while (!connected && waited.elapsed() < Delays::scaled(serviceStartLimit).count()) {
            co_await m_tasks.sleep(retryPause);
            connected = co_await tryConnect();
        }
        if (!connected)
            co_return Outcome<void>::failure(text("tunnel_service_not_started"));
    }
    // The peer can be identified only on a connected socket, and request() writes only after
    // open() has succeeded, so the check belongs between the two.
    if (!isTrustedPeer(m_socket->socketDescriptor())) {
        qCWarning(lcTunnel).noquote() << "The tunnel channel" << m_endpoint.socketPath << "is held by another user; nothing was sent";
        // The empty reason closes quietly, without a Disconnected status; the caller learns of it
        // from the failure returned next.
        closeChannel(QString());
        co_return Outcome<void>::failure(text("tunnel_service_foreign_channel"));
    }
    qCDebug(lcTunnel).noquote() << "The tunnel channel is open at" << m_endpoint.socketPath;
    co_return Outcome<void>();
}

QCoro::Task<bool> VpnBridge::tryConnect()
{
    if (m_socket)
        m_socket->deleteLater();
    // A partial line left from the previous connection must not be joined to the first bytes of
    // the new one.
    m_reader = {};
    auto *socket = new QLocalSocket(this);
    m_socket = socket;
    connect(socket, &QLocalSocket::readyRead, this, &VpnBridge::readMessages);
    socket->connectToServer(m_endpoint.socketPath);
    // The attempt may already be decided when connectToServer() returns; waiting for a state
    // change then would just use up the second.
    if (socket->state() == QLocalSocket::ConnectingState)
        co_await m_tasks.signal(socket, &QLocalSocket::stateChanged, Delays::scaled(1000ms));
    // The member may have changed during the wait, so success counts only for the current socket.
    // After a failure m_socket may still point at the aborted one, which ensureOpen() sees as
    // unconnected and the next attempt deletes.
    if (socket != m_socket || socket->state() != QLocalSocket::ConnectedState) {
        socket->disconnect(this);
        socket->abort();
        co_return false;
    }
    // Connected only after success, so a failed attempt reports no Disconnected and starts no
    // restore run. closeChannel() cuts the signals before it aborts, so the bridge's own closing
    // does not come through here.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        if (socket != m_socket)
            return;
        closeChannel(text("tunnel_service_stopped"));
        restoreSystemProxy();
    });
    co_return true;
}

void VpnBridge::restoreSystemProxy()
{
    // A service that was killed or crashed left the desktop pointing at ports that any local
    // user may now take. A short run of the service gives the settings back at once; it takes
    // the channel first, so it changes nothing while another service holds it.
    if (m_endpoint.servicePath.isEmpty() || restoreRunning())
        return;
    // This deletes the process object of an earlier run, which the test above has shown to be
    // finished; deleting a running QProcess would kill it.
    m_restoreRun = std::make_unique<QProcess>();
    m_restoreRun->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_restoreRun.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            qCWarning(lcTunnel).noquote() << "Cannot start" << m_endpoint.servicePath << "to give the proxy settings back";
    });
    m_restoreRun->start(m_endpoint.servicePath,
                        {QStringLiteral("--socket"), m_endpoint.socketPath, QStringLiteral("--restore-system-proxy")});
}

bool VpnBridge::restoreRunning() const
{
    return m_restoreRun && m_restoreRun->state() != QProcess::NotRunning;
}

QCoro::Task<> VpnBridge::waitForRestoreRun()
{
    if (restoreRunning())
        co_await m_tasks.signal(m_restoreRun.get(), &QProcess::finished, Delays::scaled(restoreRunLimit));
}

void VpnBridge::readMessages()
{
    // Handling a message emits signals, and the code they run may lead to the channel being
    // closed, so the socket is tested again in each round.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_reader.append(m_socket->readAll());
        while (const auto line = m_reader.next()) {
            const auto message = ChannelMessage::decode(*line);
            if (!message.ok()) {
                qCWarning(lcTunnel).noquote() << "Dropping the tunnel channel after a malformed message:" << message.error();
                closeChannel(text("tunnel_service_stopped"));
                return;
            }
            handle(message.value());
        }
        // Tested after the complete lines were handled, so an oversized message does not cost the
        // ones before it.
        if (m_reader.overflowed()) {
            qCWarning(lcTunnel) << "Dropping the tunnel channel after an oversized message";
            closeChannel(text("tunnel_service_stopped"));
            return;
        }
    }
}

void VpnBridge::handle(const ChannelMessage::Message &message)
{
    if (const auto *reply = std::get_if<ChannelMessage::Reply>(&message)) {
        if (!m_waiting.contains(reply->id))
            return; // late answer to a request that gave up
        // A second reply to the same id replaces the first if the request has not collected it
        // yet.
        m_replies.insert_or_assign(reply->id, reply->failed ? Answer{Outcome<QJsonValue>::failure(reply->errorMessage), true}
                                                            : Answer{Outcome<QJsonValue>(reply->result)});
        Q_EMIT repliesChanged(QPrivateSignal());
    } else if (const auto *event = std::get_if<ChannelMessage::Event>(&message)) {
        if (event->name != QLatin1String(ChannelMessage::statusEventName))
            return;
        const auto status = StatusEvent::fromMap(event->data);
        // Unlike a malformed line, an unreadable status leaves the channel open.
        if (!status) {
            qCWarning(lcTunnel).noquote() << "Ignoring a tunnel status without a valid \"status\"";
            return;
        }
        Q_EMIT statusEvent(*status);
    }
    // A request from the service is not part of the protocol; it is ignored.
}

void VpnBridge::closeChannel(const QString &reason)
{
    QLocalSocket *socket = m_socket;
    if (!socket)
        return;
    // Cleared and disconnected before abort(), so that closing cannot call back into the bridge.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    qCDebug(lcTunnel).noquote() << "The tunnel channel closed" << reason;
    if (reason.isEmpty())
        return;
    // The ids stay in m_waiting, since each request removes its own when it wakes.
    for (const qint64 id : std::as_const(m_waiting))
        m_replies.insert_or_assign(id, Answer{Outcome<QJsonValue>::failure(reason)});
    // Signalled last: the socket is gone and the failures are filed, so a request made from a slot
    // opens a new channel.
    Q_EMIT repliesChanged(QPrivateSignal());
    Q_EMIT statusEvent(StatusEvent{VpnStatus::Disconnected, reason});
}

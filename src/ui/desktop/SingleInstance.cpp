/*
 * Keeps the client to one per user with a lock file and a local socket. The lock decides who is
 * first: its holder listens, while a later start connects and sends a short request. The first
 * client answers and emits activationRequested, and the later one ends when it reads that answer.
 * Each side checks the other with isTrustedPeer before exchanging anything. The holder answers
 * from its event loop, so a later start may have to wait while it is still loading.
 */
#include "SingleInstance.h"

#include "PeerCredentials.h"
#include "RuntimeDirectory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray showAnswer = QByteArrayLiteral("ok\n");
// A peer that sends more than this without the request, or takes longer, is dropped.
constexpr qint64 maxRequestBytes = 64;
constexpr auto requestLimit = 2s;
constexpr auto retryPause = 100ms;
} // namespace

SingleInstance::SingleInstance(const QString &path, QObject *parent)
    : QObject(parent), m_path(path), m_lock(path + QStringLiteral(".lock"))
{
    // Stale only when its process is gone, however old it is.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::admit);
}

SingleInstance::~SingleInstance() = default;

Outcome<QString> SingleInstance::userPath()
{
    // Beside the tunnel's channel, in the directory that only this user can enter.
    const auto directory = RuntimeDirectory::location();
    if (!directory)
        return Outcome<QString>::failure(directory.error());
    return QDir(directory.value()).filePath(QStringLiteral("tarnwick-vpn"));
}

SingleInstance::Claim SingleInstance::claim(QString *error)
{
    // The lock file needs its folder; mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        *error = QStringLiteral("Cannot create the folder of %1").arg(m_path);
        return Claim::Failed;
    }
    if (m_lock.tryLock(0))
        return listen(error);
    // LockFailedError means that another process holds the lock. Any other error, such as a
    // missing permission, says nothing about a running client, so there is nobody to hand over to.
    if (m_lock.error() != QLockFile::LockFailedError) {
        *error = QStringLiteral("Cannot take the lock %1").arg(m_path + QStringLiteral(".lock"));
        return Claim::Failed;
    }
    return handOver(error);
}

SingleInstance::Claim SingleInstance::listen(QString *error)
{
    // Whoever held the lock before is gone; its socket file may be left behind.
    QLocalServer::removeServer(m_path);
    // Reached only with the lock held, so the socket file just removed was not that of a running
    // client.
    if (!m_server.listen(m_path)) {
        *error = QStringLiteral("Cannot listen on %1: %2").arg(m_path, m_server.errorString());
        return Claim::Failed;
    }
    return Claim::First;
}

SingleInstance::Claim SingleInstance::handOver(QString *error)
{
    // The first client may still be starting and not listen yet: try again until the limit.
    const QDeadlineTimer deadline(handoverLimit);
    // Each round uses a new socket. A refused connection, a missing answer or a wrong one leads to
    // another round, until the 5000 ms are used up.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            if (!isTrustedPeer(socket.socketDescriptor())) {
                *error = QStringLiteral("%1 is held by another user").arg(m_path);
                return Claim::Failed;
            }
            socket.write(showRequest);
            QByteArray answer;
            // The answer may come in pieces, so reading goes on to the line end, the size limit,
            // or a failed or timed-out wait.
            while (!answer.contains('\n') && answer.size() < maxRequestBytes && socket.waitForReadyRead(int(deadline.remainingTime())))
                answer += socket.read(maxRequestBytes);
            if (answer == showAnswer)
                return Claim::HandedOver;
        }
        // A refused connection fails at once; without this pause the loop would spin.
        QThread::msleep(quint64(retryPause.count()));
    }
    *error = QStringLiteral("Tarnwick VPN is already running for this user but did not answer on %1").arg(m_path);
    return Claim::Failed;
}

void SingleInstance::admit()
{
    while (QLocalSocket *peer = m_server.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!isTrustedPeer(peer->socketDescriptor())) {
            peer->abort();
            continue;
        }
        // The peer is the timer's context, so a peer deleted earlier takes its timeout with it.
        QTimer::singleShot(requestLimit, peer, &QLocalSocket::abort);
        // Shared with the handler below, because a request may arrive over several readyRead
        // signals.
        auto received = std::make_shared<QByteArray>();
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, received] {
            // Reads no more than is left of the 64 bytes: with 5 received, at most 59 more.
            received->append(peer->read(maxRequestBytes - received->size()));
            if (*received == showRequest) {
                peer->write(showAnswer);
                // Unlike abort, this lets the pending answer be written before the socket closes.
                peer->disconnectFromServer();
                Q_EMIT activationRequested();
            } else if (received->contains('\n') || received->size() >= maxRequestBytes) {
                peer->abort();
            }
        });
    }
}

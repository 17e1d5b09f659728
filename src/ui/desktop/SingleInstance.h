#pragma once

#include "Outcome.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

/**
 * @brief One client per user. The first start holds a lock file in the user's runtime
 * directory and listens on a local socket beside it; a later start finds the lock taken,
 * asks the first over the socket to bring its window to the front, and ends.
 *
 * The lock of a client that was killed is stale (its process is gone) and is taken over, and
 * its socket file removed. Both ends accept only a peer of the same user (or root).
 */
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,      ///< this process is the user's client; `activationRequested` tells of later starts
        HandedOver, ///< another client runs and has been asked to show itself: end this one
        Failed,     ///< neither: the error says why
    };

    /** `path`: the socket; the lock file is the same path with ".lock" appended. */
    explicit SingleInstance(const QString &path, QObject *parent = nullptr);
    ~SingleInstance() override;

    /** "tarnwick-vpn" in the user's private runtime directory, or why there is none. */
    static Outcome<QString> userPath();

    /** Takes the user's one place or hands over to the client holding it; waits at most `handoverLimit`. */
    Claim claim(QString *error);

    static constexpr std::chrono::milliseconds handoverLimit{5000};

Q_SIGNALS:
    /** Another start asked this client to bring its window to the front. */
    void activationRequested();

private:
    Claim listen(QString *error);
    Claim handOver(QString *error);
    void admit();

    QString m_path;
    QLockFile m_lock;
    QLocalServer m_server;
};

#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

/**
 * @brief A caller of tarnwick-netd in the test's process: it sends bytes and waits (the event loop
 * running, so the stand-ins on the private bus answer netd) for one answer line, keeping the TUN
 * descriptor an `up` hands over.
 */
class NetdCaller
{
public:
    explicit NetdCaller(const QString &socketPath);
    ~NetdCaller();
    NetdCaller(const NetdCaller &) = delete;
    NetdCaller &operator=(const NetdCaller &) = delete;

    bool isConnected() const { return m_fd >= 0; }
    /** The answer line without its LF, or empty if none came within 10 s. */
    QByteArray ask(const QByteArray &bytes);
    /** Whether netd ended the connection within 5 s. */
    bool endedByNetd();
    /** The TUN descriptor of the last `ok` to an `up`, or -1. */
    int tun() const { return m_tun; }
    /** Closes only the TUN descriptor, keeping the connection. */
    void closeTun();
    void close();

private:
    int m_fd = -1;
    int m_tun = -1;
    QByteArray m_received;
};

/**
 * @brief A caller in a process of its own, running as `uid`: it sends one line, reports netd's
 * answer and stays, holding its connection and any TUN descriptor, until it is killed.
 */
class ForkedCaller
{
public:
    ~ForkedCaller();
    /** The answer line, or empty if none came within 10 s. */
    QByteArray ask(const QString &socketPath, uid_t uid, const QByteArray &line);
    /** Ends it with SIGKILL, as a crash would. */
    void kill();

private:
    pid_t m_pid = -1;
};

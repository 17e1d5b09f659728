#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

/**
 * @brief A web server on loopback that answers every request with the same body and counts
 * the connections it was given and those still open. Paths starting with "/slow" get the body in small pieces
 * over a few seconds.
 */
class LoopbackWebServer : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackWebServer(QByteArray body, QByteArray contentType = "application/octet-stream", QObject *parent = nullptr);
    bool listen(const QHostAddress &address);
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int openConnections() const { return m_openConnections; }
    const QByteArray &body() const { return m_body; }
    /**
     * The latest request heads received, at most `keptRequests`: the soak measures this process,
     * and an endless log here would read as the client's own growth.
     */
    const QList<QByteArray> &requests() const { return m_requests; }

    static constexpr qsizetype keptRequests = 64;

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_contentType;
    int m_connections = 0;
    int m_openConnections = 0;
    QList<QByteArray> m_requests;
};

/** @brief A TCP forwarder on loopback standing in for the network, which can cut every connection. */
class LoopbackForwarder : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackForwarder(QObject *parent = nullptr);
    bool listen(quint16 targetPort);
    quint16 port() const { return m_server.serverPort(); }
    /** Connections it took, and of them those still open. */
    int connections() const { return m_connections; }
    int openConnections() const { return m_openConnections; }
    /** Drops every connection it carries, as a broken network would. */
    void cutAll();

private:
    QTcpServer m_server;
    quint16 m_targetPort = 0;
    int m_connections = 0;
    int m_openConnections = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
};

/**
 * @brief Made with openssl: a test CA; a relay certificate for 127.0.0.1 (and 10.99.0.2) signed by it; one
 * signed by it for another address; and a self-signed one for 127.0.0.1.
 */
struct TestCertificates
{
    struct KeyPair
    {
        QString certificate;
        QString key;
    };
    QString caPem;
    KeyPair relay;
    KeyPair wrongName;
    KeyPair stranger;

    /** Creates them in `dir`; an error text, or empty. */
    QString create(const QString &dir);
};

/** @brief A child process that is killed when the test ends. */
class ChildProcess
{
public:
    ~ChildProcess();
    QProcess &process() { return m_process; }
    /** Starts the program and waits until it wrote a line starting with `readyPrefix` (or, if empty, until it started). */
    QString start(const QString &program, const QStringList &arguments, const QString &readyPrefix = {}, int timeoutMs = 10000);
    /** The rest of the ready line. */
    QString readyValue() const { return m_readyValue; }
    void kill();

private:
    QProcess m_process;
    QString m_readyValue;
};

/** What a program run to its end printed, and how it ended. */
struct RunResult
{
    int exitCode = -1;
    QByteArray output;
    bool ok() const { return exitCode == 0; }
};

/**
 * Runs `command` to its end (at most `timeoutMs`) while the test's event loop keeps turning;
 * a command that outlives its time is killed and counts as failed. `output` is what it wrote
 * to its standard output, and with `MergedChannels` its standard error too.
 */
RunResult runCommand(const QStringList &command, int timeoutMs = 30000, QProcess::ProcessChannelMode channels = QProcess::MergedChannels);

/** How curl ended and what it printed. */
struct CurlResult
{
    int exitCode = -1;
    QByteArray body;
    /** The body when curl succeeded, else nothing. */
    QByteArray bodyIfOk() const { return exitCode == 0 ? body : QByteArray(); }
};

/**
 * Runs curl ("-sS --max-time 20", then `arguments`) while the test's event loop keeps serving
 * the web server; gives up after 30 s. With `asUser`, curl runs as that user (through runuser,
 * which needs root).
 */
CurlResult runCurl(const QStringList &arguments, const QString &asUser = {});

/** A process's resident memory in KiB, from /proc; -1 when it cannot be read. */
qint64 residentKiB(qint64 pid);

/**
 * PySocks (Debian's python3-socks) as a SOCKS5 UDP client through the proxy on `socksPort`, as
 * `asUser` if given: `mode` and the rest of tests/e2e/socks_udp_client.py's arguments.
 */
RunResult runSocksUdpClient(quint16 socksPort, const QString &mode, const QStringList &arguments, const QString &asUser = {});

class VpnBridge;
struct StatusEvent;

/**
 * Sends "start" and waits (at most 15 s) for the tunnel to come up or fail; gives the last status
 * event that `events` collected (cleared first), or the start's own failure.
 */
StatusEvent startAndSettle(VpnBridge &bridge, QList<StatusEvent> &events, const QString &config);

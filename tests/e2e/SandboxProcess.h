#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

/**
 * @brief The real tarnwick-sandbox, started for one test on a free loopback port with a fresh
 * data directory, and stopped when this object goes.
 */
class SandboxProcess
{
public:
    /** `extraArguments` go to the program after the test's own (for example "--relay-host"). */
    explicit SandboxProcess(QStringList extraArguments = {});
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess &) = delete;
    SandboxProcess &operator=(const SandboxProcess &) = delete;

    /** Starts it and waits (at most 15 s) until it listens; on failure gives the reason. */
    bool start(QString *error);

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    /** Ends it at once, as a crash would. */
    void stop();
    /** Starts it again on the same ports with the same data; on failure gives the reason. */
    bool restart(QString *error);

    /** "https://127.0.0.1:<port>/" */
    QUrl siteRoot() const { return m_siteRoot; }
    QString dataDir() const { return m_dataDir.path(); }
    /** Everything it printed so far, both streams. */
    QByteArray output();

    /** The latest code in the outbox for the address, or an empty text. */
    QString latestCode(const QString &email) const;
    /** Runs the administration command that ends a device's time; true when it succeeded. */
    bool endSubscription(const QString &uid) const;

private:
    bool startOn(quint16 port, QString *error);

    QTemporaryDir m_dataDir;
    QStringList m_extraArguments;
    QProcess m_process;
    QByteArray m_output;
    QUrl m_siteRoot;
    quint16 m_relayPort = 0;
};

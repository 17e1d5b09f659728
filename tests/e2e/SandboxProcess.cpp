/*
 * Runs the sandbox program as a child process and learns its address from what it prints. start
 * picks a relay port and lets the program choose the service port; restart passes both back, so
 * clients keep their addresses. startOn does the launching for both and waits for the "listening"
 * line. Codes are read from a file in the data directory, and subscriptions are ended by a second,
 * short run of the same program on that directory.
 */
#include "SandboxProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

SandboxProcess::SandboxProcess(QStringList extraArguments) : m_extraArguments(std::move(extraArguments))
{
    m_process.setProgram(QStringLiteral(TARNWICK_SANDBOX_PROGRAM));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

// Asks politely first and kills after 5 s, unlike stop(), which gives the program no chance to
// tidy up.
SandboxProcess::~SandboxProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool SandboxProcess::start(QString *error)
{
    // Free ports for the service and the relays: a sandbox of the demo run may hold the defaults.
    // The relays share one port, each on its own address, so that a restart brings them back where they were.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
        *error = probe.errorString();
        return false;
    }
    m_relayPort = probe.serverPort();
    probe.close();
    // Port 0 has the sandbox take a free port itself; startOn reads the real one from the output.
    return startOn(0, error);
}

void SandboxProcess::stop()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool SandboxProcess::restart(QString *error)
{
    stop();
    // Needs an earlier successful start, since the port comes from the address that run announced.
    return startOn(quint16(m_siteRoot.port()), error);
}

bool SandboxProcess::startOn(quint16 port, QString *error)
{
    // Without this the line of the previous run would match, and a restart would seem ready too
    // early.
    m_output.clear();
    m_process.setArguments(QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--relay-port"), QString::number(m_relayPort),
                                       QStringLiteral("--data-dir"), dataDir()}
                           + m_extraArguments);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        *error = m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (https://127\\.0\\.0\\.1:\\d+/)"));
    const QDeadlineTimer deadline(15000);
    // Stops early when the program exits, so a bad argument is reported with its output at once
    // and not after 15 s.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(deadline.remainingTime()));
        const auto match = listening.match(QString::fromUtf8(output()));
        if (match.hasMatch()) {
            m_siteRoot = QUrl(match.captured(1));
            return true;
        }
    }
    *error = QStringLiteral("the sandbox did not start listening: ") + QString::fromUtf8(output());
    return false;
}

QByteArray SandboxProcess::output()
{
    // Reading drains the process, so the text is gathered here; the search in startOn thus also
    // finds a line that came in two pieces.
    m_output += m_process.readAll();
    return m_output;
}

QString SandboxProcess::latestCode(const QString &email) const
{
    QFile outbox(dataDir() + QStringLiteral("/outbox.txt"));
    if (!outbox.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString code;
    // A line counts when it has three tab-separated fields with the address in the second and the
    // code in the third. Later lines overwrite earlier ones, so the last match wins.
    for (const QByteArray &line : outbox.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && QString::fromUtf8(fields[1]) == email)
            code = QString::fromUtf8(fields[2]);
    }
    return code;
}

bool SandboxProcess::endSubscription(const QString &uid) const
{
    QProcess admin;
    admin.start(m_process.program(), {QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--end-subscription"), uid});
    return admin.waitForFinished(10000) && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
}

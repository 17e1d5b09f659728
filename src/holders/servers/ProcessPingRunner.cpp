#include "ProcessPingRunner.h"

#include "Delays.h"
#include "DescriptorLimit.h"
#include "HostName.h"
#include "LogCategories.h"
#include "TaskScope.h"

#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

class ProcessPingRun final : public PingRun
{
public:
    ProcessPingRun(PingOutputStyle style, std::shared_ptr<int> runs) : m_reader(style), m_runs(std::move(runs))
    {
        ++*m_runs;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardInputFile(QProcess::nullDevice());
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
        connect(&m_process, &QProcess::finished, this, [this] {
            readOutput();
            emitAll(m_reader.finish());
        });
    }

    ~ProcessPingRun() override { --*m_runs; }

    QProcess &process() { return m_process; }

    void interrupt() override
    {
        if (m_process.state() == QProcess::NotRunning || m_interrupted)
            return;
        m_interrupted = true;
#ifdef Q_OS_UNIX
        // SIGINT, not SIGTERM: ping then prints its summary and ends its output cleanly. A
        // process id of 0 would signal this whole process group.
        if (const pid_t pid = pid_t(m_process.processId()); pid > 0)
            ::kill(pid, SIGINT);
        else
            m_process.kill();
#else
        // A console program without a console of its own cannot be sent Ctrl+C.
        m_process.kill();
#endif
    }

    QCoro::Task<> stop() override
    {
        if (m_process.state() == QProcess::NotRunning)
            co_return;
        interrupt();
        // Awaited into locals: g++ 12 miscompiles a co_await inside an if condition here.
        const bool interrupted = co_await m_tasks.signal(&m_process, &QProcess::finished, Delays::scaled(ProcessPingRunner::stopGrace));
        if (interrupted)
            co_return;
        m_process.kill();
        const bool killed = co_await m_tasks.signal(&m_process, &QProcess::finished, Delays::scaled(ProcessPingRunner::killLimit));
        if (!killed)
            qCWarning(lcServers) << "A ping process did not end after it was killed";
    }

private:
    void readOutput() { emitAll(m_reader.read(m_process.readAllStandardOutput())); }

    void emitAll(const QList<PingEvent> &events)
    {
        for (const PingEvent &each : events)
            Q_EMIT event(each);
    }

    QProcess m_process;
    PingOutputReader m_reader;
    std::shared_ptr<int> m_runs;
    bool m_interrupted = false;
    TaskScope m_tasks;
};

} // namespace

PingTool PingTool::system()
{
#ifdef Q_OS_WIN
    return {qEnvironmentVariable("ComSpec", QStringLiteral("C:\\Windows\\System32\\cmd.exe")), PingOutputStyle::windows};
#else
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ping"));
    return {found.isEmpty() ? QStringLiteral("ping") : found, PingOutputStyle::iputils};
#endif
}

ProcessPingRunner::ProcessPingRunner(PingTool tool, int maxRuns)
    : m_tool(std::move(tool)), m_environment(QProcessEnvironment::systemEnvironment()), m_maxRuns(maxRuns)
{
    // Each run holds two descriptors: the usual soft limit of 1024 would leave the servers after
    // the first five hundred without replies. The rest of the client keeps a reserve.
    constexpr std::uint64_t descriptorsPerRun = 2;
    constexpr std::uint64_t reserve = 512;
    raiseDescriptorLimit(std::uint64_t(maxRuns) * descriptorsPerRun + reserve);
    // The parser reads the tool's English, ASCII messages.
    m_environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    m_environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US"));
}

QStringList ProcessPingRunner::iputilsArguments(const QString &host, int count)
{
    return {QStringLiteral("-4"), QStringLiteral("-n"), QStringLiteral("-O"), QStringLiteral("-c"), QString::number(count),
            QStringLiteral("-W"), QStringLiteral("1"),  QStringLiteral("-t"), QStringLiteral("255"), host};
}

QStringList ProcessPingRunner::windowsArguments(const QString &host, int count)
{
    return {QStringLiteral("-w"), QStringLiteral("1000"), QStringLiteral("-i"), QStringLiteral("255"),
            QStringLiteral("-4"), QStringLiteral("-n"),   QString::number(count), host};
}

std::unique_ptr<PingRun> ProcessPingRunner::start(const QString &host, int count)
{
    if (!isSafeHost(host)) {
        qCWarning(lcServers) << "Not pinging a server whose address is not a plain host:" << host.left(64);
        return nullptr;
    }
    if (*m_runs >= m_maxRuns)
        return nullptr;
    auto run = std::make_unique<ProcessPingRun>(m_tool.style, m_runs);
    QProcess &process = run->process();
    process.setProcessEnvironment(m_environment);
#ifdef Q_OS_WIN
    if (m_tool.program.endsWith(QLatin1String("cmd.exe"), Qt::CaseInsensitive)) {
        // Code page 437 makes ping.exe write its English messages. The host reaches cmd only as
        // a variable expanded after the line is parsed (!…! with /v:on), so it is never read as
        // part of a command; it is a checked plain host anyway. ping.exe is named by its full
        // path so that no ping program in the working directory is run instead.
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("TARNWICK_PING_HOST"), host);
        process.setProcessEnvironment(environment);
        const QStringList arguments = windowsArguments(QStringLiteral("!TARNWICK_PING_HOST!"), count);
        process.setProgram(m_tool.program);
        process.setNativeArguments(QStringLiteral("/d /s /v:on /c \"chcp 437>nul && \"%SystemRoot%\\System32\\PING.EXE\" %1\"")
                                       .arg(arguments.join(u' ')));
        process.start();
        return run;
    }
#endif
    const QStringList arguments =
        m_tool.style == PingOutputStyle::windows ? windowsArguments(host, count) : iputilsArguments(host, count);
    process.start(m_tool.program, arguments);
    return run;
}

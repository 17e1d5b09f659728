// Probes 1,000 servers on distinct loopback addresses the way the client does, next to a plain
// shell loop that starts the same ping commands, and prints how long it took, how many replies
// were missed, the peak memory and the longest stall of the event loop.
#include "servers/PingProbe.h"
#include "servers/ProcessPingRunner.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int serverCount = 1000;
constexpr int probeSeconds = 2;
// A loopback echo request sent this long before its run is stopped has surely been answered
// and printed (ping sends one a second from its start).
constexpr qint64 answerMarginMs = 300;

QList<Address> loopbackServers()
{
    QList<Address> servers;
    for (int i = 0; i < serverCount; ++i)
        servers.append(Address{QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1), 443, {}, QStringLiteral("GB"), false});
    return servers;
}

/** Passes runs through, noting when each was started and stopped. */
class TimedRun : public PingRun
{
public:
    TimedRun(std::unique_ptr<PingRun> run, const QElapsedTimer &clock) : m_run(std::move(run)), m_clock(clock)
    {
        m_startedMs = clock.elapsed();
        connect(m_run.get(), &PingRun::event, this, &PingRun::event);
    }
    void interrupt() override
    {
        m_stoppedMs = m_clock.elapsed();
        m_run->interrupt();
    }
    QCoro::Task<> stop() override { return m_run->stop(); }
    /** Echo requests sent at least `answerMarginMs` before the run was stopped. */
    int certainReplies(int count) const
    {
        const qint64 ranMs = m_stoppedMs - m_startedMs - answerMarginMs;
        return ranMs < 0 ? 0 : int(std::min<qint64>(count, ranMs / 1000 + 1));
    }

private:
    std::unique_ptr<PingRun> m_run;
    const QElapsedTimer &m_clock;
    qint64 m_startedMs = 0;
    qint64 m_stoppedMs = 0;
};

class TimedRunner : public PingRunner
{
public:
    explicit TimedRunner(const QElapsedTimer &clock) : m_clock(clock) {}
    std::unique_ptr<PingRun> start(const QString &host, int count) override
    {
        auto run = std::make_unique<TimedRun>(m_runner.start(host, count), m_clock);
        m_runs.append(run.get());
        return run;
    }
    const QList<TimedRun *> &runs() const { return m_runs; }

private:
    ProcessPingRunner m_runner;
    const QElapsedTimer &m_clock;
    QList<TimedRun *> m_runs;
};

/** Measures the longest gap between ticks of a 1 ms timer beyond its interval. */
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart() - 1);
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/** CPU time this process has used so far, user and system. */
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QCoro::Task<int> run()
{
    const QList<Address> servers = loopbackServers();
    QElapsedTimer clock;
    clock.start();
    TimedRunner runner(clock);
    StallWatch stalls;

    stalls.start();
    const double cpuBefore = cpuSeconds();
    const QList<PingInfo> results = co_await runPingProbe(runner, servers, probeSeconds);
    const double ourSeconds = clock.elapsed() / 1000.0;
    const double ourCpu = cpuSeconds() - cpuBefore;
    const qint64 longestStall = stalls.stop();
    int replies = 0;
    int missed = 0;
    for (qsizetype i = 0; i < results.size(); ++i) {
        replies += results[i].receiveNum;
        missed += std::max(0, runner.runs()[i]->certainReplies(probeSeconds + 1) - results[i].receiveNum);
    }

    QStringList arguments{QString::number(probeSeconds)};
    for (const Address &server : servers)
        arguments << server.ip;
    QProcess shell;
    clock.restart();
    co_await qCoro(shell).start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_probe_shell_loop.sh"), arguments);
    co_await qCoro(shell).waitForFinished(std::chrono::seconds(60));
    const double shellSeconds = clock.elapsed() / 1000.0;
    const int shellReplies = shell.readAllStandardOutput().trimmed().toInt();

    std::printf("probe of %d loopback servers, probeSeconds %d\n", serverCount, probeSeconds);
    std::printf("  client probe: %.2f s wall = probeSeconds + %.2f s (ratio %.3f), %d replies, %d replies lost (requests sent 0.3 s or more before the stop)\n",
                ourSeconds, ourSeconds - probeSeconds, ourSeconds / probeSeconds, replies, missed);
    std::printf("  shell loop:   %.2f s wall = probeSeconds + %.2f s (ratio %.3f), %d replies\n", shellSeconds,
                shellSeconds - probeSeconds, shellSeconds / probeSeconds, shellReplies);
    std::printf("  client replies / shell replies: %.3f\n", shellReplies ? double(replies) / shellReplies : 0.0);
    std::printf("  peak memory of the client process: %.1f MiB; its CPU time during the probe: %.2f s\n",
                peakMemoryKiB() / 1024.0, ourCpu);
    std::printf("  longest event loop stall during the probe: %lld ms\n", static_cast<long long>(longestStall));
    std::printf("  goals: wall <= probeSeconds + 0.5 s: %s; no reply lost: %s; stall <= 50 ms: %s\n",
                ourSeconds <= probeSeconds + 0.5 ? "met" : "MISSED", missed == 0 ? "met" : "MISSED",
                longestStall <= 50 ? "met" : "MISSED");
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&] {
        QCoro::connect(run(), &app, [&](int code) {
            exitCode = code;
            QCoreApplication::quit();
        });
    });
    QCoreApplication::exec();
    return exitCode;
}

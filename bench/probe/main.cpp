// Probes 1,000 servers on distinct loopback addresses the way the client does, next to the
// machine's floor: the same ping commands started, interrupted and reaped by the least code that
// can. Rounds alternate between the two; the bench prints how long each took, how many replies
// were missed, the peak memory and the longest stall of the event loop, and the goals.
#include "Median.h"
#include "TaskScope.h"
#include "servers/PingProbe.h"
#include "servers/ProcessPingRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

extern char **environ;

namespace {

constexpr int serverCount = 1000;
constexpr int probeSeconds = 2;
constexpr int rounds = 3;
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

/** One run of the floor: its wall time and the replies its pings printed. */
struct FloorRun
{
    double seconds = 0;
    int replies = 0;
};

/**
 * The machine's floor: the client's ping commands started with posix_spawn, each writing to a
 * file, interrupted together once the probe time has passed since the first start, and reaped.
 */
FloorRun runFloor(const QList<Address> &servers)
{
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ping")));
    QTemporaryDir outputs;
    std::vector<pid_t> pids;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < servers.size(); ++i) {
        std::vector<QByteArray> words{program};
        for (const QString &argument : ProcessPingRunner::iputilsArguments(servers[i].ip, probeSeconds + 1))
            words.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const QByteArray output = QFile::encodeName(outputs.filePath(QString::number(i)));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) == 0)
            pids.push_back(pid);
        posix_spawn_file_actions_destroy(&actions);
    }
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, probeSeconds * 1000 - clock.elapsed())));
    for (const pid_t pid : pids)
        kill(pid, SIGINT);
    for (const pid_t pid : pids)
        waitpid(pid, nullptr, 0); // ping ends at once on SIGINT
    FloorRun run{clock.elapsed() / 1000.0, 0};
    for (qsizetype i = 0; i < servers.size(); ++i) {
        QFile output(outputs.filePath(QString::number(i)));
        if (output.open(QIODevice::ReadOnly))
            run.replies += int(output.readAll().count(" bytes from "));
    }
    return run;
}

/** One run of the client's probe. */
struct ProbeRun
{
    double seconds = 0;
    double cpuSeconds = 0;
    int replies = 0;
    int missed = 0;
    qint64 longestStallMs = 0;
};

QCoro::Task<ProbeRun> runProbe(QList<Address> servers)
{
    QElapsedTimer clock;
    clock.start();
    TimedRunner runner(clock);
    StallWatch stalls;
    stalls.start();
    const double cpuBefore = cpuSeconds();
    TaskScope tasks;
    const QList<PingInfo> results = co_await runPingProbe(runner, tasks, servers, probeSeconds);
    ProbeRun run{clock.elapsed() / 1000.0, cpuSeconds() - cpuBefore, 0, 0, stalls.stop()};
    for (qsizetype i = 0; i < results.size(); ++i) {
        run.replies += results[i].receiveNum;
        run.missed += std::max(0, runner.runs()[i]->certainReplies(probeSeconds + 1) - results[i].receiveNum);
    }
    co_return run;
}

QCoro::Task<int> run()
{
    const QList<Address> servers = loopbackServers();
    std::vector<double> ours;
    std::vector<double> floors;
    int missed = 0;
    qint64 longestStall = 0;
    std::printf("probe of %d loopback servers, probeSeconds %d, %d interleaved rounds\n", serverCount, probeSeconds, rounds);
    for (int round = 1; round <= rounds; ++round) {
        const ProbeRun probe = co_await runProbe(servers);
        const FloorRun floor = runFloor(servers);
        ours.push_back(probe.seconds);
        floors.push_back(floor.seconds);
        missed += probe.missed;
        longestStall = std::max(longestStall, probe.longestStallMs);
        std::printf("  round %d: client probe %.2f s (%d replies, %d lost, CPU %.2f s, longest stall %lld ms); "
                    "floor %.2f s (%d replies)\n",
                    round, probe.seconds, probe.replies, probe.missed, probe.cpuSeconds,
                    static_cast<long long>(probe.longestStallMs), floor.seconds, floor.replies);
    }
    const double ratio = median(ours) / median(floors);
    std::printf("medians: client probe %.2f s, floor %.2f s; peak memory of the client process %.1f MiB\n", median(ours),
                median(floors), peakMemoryKiB() / 1024.0);
    std::printf("goals\n");
    std::printf("  %-8s client probe ÷ floor: %.3f (goal ≤ 1.1)\n", ratio <= 1.1 ? "met" : "not met", ratio);
    std::printf("  %-8s replies lost (requests sent 0.3 s or more before the stop): %d (goal 0)\n", missed == 0 ? "met" : "not met", missed);
    std::printf("  %-8s longest event loop stall: %lld ms (goal ≤ 50)\n", longestStall <= 50 ? "met" : "not met",
                static_cast<long long>(longestStall));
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

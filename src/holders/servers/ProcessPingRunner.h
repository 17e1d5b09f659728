#pragma once

#include "PingOutputReader.h"
#include "PingRunner.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <memory>

/** @brief The ping program to run and the output form it writes. */
struct PingTool
{
    QString program;
    PingOutputStyle style;

    /** This system's ping: iputils ping on Linux, ping.exe (through cmd, code page 437) on Windows. */
    static PingTool system();
};

/**
 * @brief Runs the ping tool as a process per run, with an argument list: no shell reads a host.
 * At most `maxRuns` runs exist at once, whatever the catalogue's size: beyond that `start` gives
 * no run (so that server gets no replies) until one is gone. On Unix it raises the process's
 * soft limit of open files as far as those runs need, so that a probe of a thousand servers
 * can hold a process per server.
 *
 * A host must pass `isSafeHost` before any process starts. Stopping a run interrupts the
 * process (SIGINT, so that the tool ends its output cleanly), kills it when it has not ended
 * after `stopGrace`, and completes when its output has closed.
 */
class ProcessPingRunner : public PingRunner
{
public:
    /** Above a thousand, so that a catalogue of a thousand servers is probed all at once. */
    static constexpr int defaultMaxRuns = 1100;

    explicit ProcessPingRunner(PingTool tool = PingTool::system(), int maxRuns = defaultMaxRuns);

    std::unique_ptr<PingRun> start(const QString &host, int count) override;

    /** iputils: IPv4, numeric, unanswered requests reported, 1 s reply time-out, TTL 255. */
    static QStringList iputilsArguments(const QString &host, int count);
    /** ping.exe: 1000 ms reply time-out, TTL 255, IPv4. */
    static QStringList windowsArguments(const QString &host, int count);

    static constexpr std::chrono::milliseconds stopGrace{500};
    static constexpr std::chrono::milliseconds killLimit{1000};

private:
    PingTool m_tool;
    QProcessEnvironment m_environment;
    int m_maxRuns;
    /** Runs that exist now; shared with each run, which counts itself out when it goes. */
    std::shared_ptr<int> m_runs = std::make_shared<int>(0);
};

#include "PingProbe.h"

#include "PingRunner.h"
#include "Delays.h"
#include "TaskScope.h"

#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

/**
 * Starting, interrupting and stopping a process each take a moment; a loop over a thousand runs
 * gives the event loop a turn after every few milliseconds of such work, so that a big
 * catalogue never freezes the window.
 */
class TimeSlice
{
public:
    explicit TimeSlice(TaskScope &tasks) : m_tasks(tasks) { m_clock.start(); }

    QCoro::Task<> yieldWhenSpent()
    {
        if (m_clock.elapsed() < length.count())
            co_return;
        co_await m_tasks.sleep(0ms);
        m_clock.restart();
    }

private:
    static constexpr auto length = 5ms;
    TaskScope &m_tasks;
    QElapsedTimer m_clock;
};

} // namespace

QCoro::Task<QList<PingInfo>> runPingProbe(PingRunner &runner, TaskScope &tasks, QList<Address> addresses, int probeSeconds)
{
    QList<PingInfo> results;
    results.reserve(addresses.size());
    for (Address &address : addresses)
        results.append(PingInfo(std::move(address)));

    // The timer runs from the first start: starting a thousand processes takes a while, and the
    // probe must not last much longer than its stated time.
    QCoro::Task<> timer = Delays::sleep(std::chrono::seconds(probeSeconds));

    std::vector<std::unique_ptr<PingRun>> runs;
    runs.reserve(results.size());
    TimeSlice slice(tasks);
    for (qsizetype i = 0; i < results.size(); ++i) {
        auto run = runner.start(results[i].serverAddress.ip, probeSeconds + 1);
        if (!run)
            continue;
        QObject::connect(run.get(), &PingRun::event, run.get(), [&results, i](const PingEvent &event) {
            results[i].record(event);
        });
        runs.push_back(std::move(run));
        co_await slice.yieldWhenSpent();
    }

    co_await tasks(std::move(timer));
    // Every run is told to end first, then each is waited for in start order: stopping a
    // thousand runs strictly one after another would stretch the probe by half a second.
    for (const auto &run : runs) {
        run->interrupt();
        co_await slice.yieldWhenSpent();
    }
    for (auto &run : runs) {
        co_await tasks(run->stop());
        run.reset();
        co_await slice.yieldWhenSpent();
    }
    co_return results;
}

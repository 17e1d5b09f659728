#include "PingProbe.h"

#include "PingRunner.h"
#include "core/Delays.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Starting a process takes a moment; after this much starting the event loop gets a turn, so
// that a catalogue of a thousand servers never freezes the window.
constexpr auto startSlice = 5ms;
} // namespace

QCoro::Task<QList<PingInfo>> runPingProbe(PingRunner &runner, QList<Address> addresses, int probeSeconds)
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
    QElapsedTimer slice;
    slice.start();
    for (qsizetype i = 0; i < results.size(); ++i) {
        auto run = runner.start(results[i].serverAddress.ip, probeSeconds + 1);
        if (!run)
            continue;
        QObject::connect(run.get(), &PingRun::event, run.get(), [&results, i](const PingEvent &event) {
            results[i].record(event);
        });
        runs.push_back(std::move(run));
        if (slice.elapsed() >= startSlice.count()) {
            co_await QCoro::sleepFor(0ms);
            slice.restart();
        }
    }

    co_await timer;
    // All runs are told to end at once, then each is waited for in start order: stopping a
    // thousand runs strictly one after another would stretch the probe by half a second.
    for (const auto &run : runs)
        run->interrupt();
    for (const auto &run : runs)
        co_await run->stop();
    runs.clear();
    co_return results;
}

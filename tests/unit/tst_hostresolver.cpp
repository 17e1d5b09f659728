/*
 * Tests relay::HostResolver against a lookup the test can hold shut, so the order of events does
 * not hang on network speed. A lookup runs on a thread of the resolver and passes through
 * GatedLookup, which notes the name and holds back the slow ones until release. The handlers made
 * by recordAs then note each success in m_answered, while waitForAnswer runs m_io on the test's
 * thread. One more test asks the system's own resolver.
 */
#include "HostResolver.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

/** Answers every name with 127.0.0.1 at once, except "slow…" names, which wait for `release`. */
struct GatedLookup
{
    // Guards both released and started, since lookups and the test's checks run on different
    // threads.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::vector<std::string> started;

    relay::Resolution lookup(const std::string &host, std::uint16_t port)
    {
        std::unique_lock lock(mutex);
        // Noted before the wait, so a name counts as started while it is still held back.
        started.push_back(host);
        // The predicate lets a lookup that begins after release pass at once. The time limit ends
        // the wait even when a test fails before it gets to release.
        if (host.starts_with("slow"))
            wake.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
        return {{}, {asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port)}};
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
    bool hasStarted(const std::string &host)
    {
        std::lock_guard lock(mutex);
        return std::find(started.begin(), started.end(), host) != started.end();
    }
};

} // namespace

/** Name lookups of the relay: on threads of their own, with a share per link. */
class TestHostResolver : public QObject
{
    Q_OBJECT

private:
    asio::io_context m_io;
    // Has no lock, so handlers must run on the thread that reads it, inside waitForAnswer.
    std::set<std::string> m_answered;

    /** Runs the answers' handlers until `host` was answered, for at most 10 s. */
    bool waitForAnswer(const std::string &host)
    {
        // A context that ran out of work in an earlier wait stays stopped, and run_for would
        // return at once without this.
        m_io.restart();
        const auto busy = asio::make_work_guard(m_io); // else run_for returns at once while the threads look up
        for (int i = 0; i < 1000 && !m_answered.contains(host); ++i)
            m_io.run_for(std::chrono::milliseconds(10));
        return m_answered.contains(host);
    }

    relay::HostResolver::Done recordAs(const std::string &host)
    {
        return [this, host](relay::Resolution resolution) {
            if (!resolution.error && !resolution.endpoints.empty())
                m_answered.insert(host);
        };
    }

private Q_SLOTS:
    void init() { m_answered.clear(); }

    void aSlowNameHoldsUpOnlyItsOwner()
    {
        const auto names = std::make_shared<GatedLookup>();
        relay::HostResolver resolver(m_io.get_executor(), [names](const std::string &h, std::uint16_t p) { return names->lookup(h, p); }, 8, 2);
        resolver.resolve(1, "slow-a", 80, recordAs("slow-a"));
        resolver.resolve(1, "slow-b", 80, recordAs("slow-b"));
        resolver.resolve(1, "quick-1", 80, recordAs("quick-1")); // over owner 1's share: waits
        resolver.resolve(2, "quick-2", 80, recordAs("quick-2"));
        QVERIFY(waitForAnswer("quick-2"));
        // Must come before release: afterwards owner 1's share frees up and quick-1 may start at
        // any moment.
        QVERIFY(!names->hasStarted("quick-1"));
        names->release();
        QVERIFY(waitForAnswer("quick-1"));
        QVERIFY(waitForAnswer("slow-a"));
        QVERIFY(waitForAnswer("slow-b"));
    }

    void aCancelledLookupAnswersNothingAndGivesUpItsTurn()
    {
        const auto names = std::make_shared<GatedLookup>();
        relay::HostResolver resolver(m_io.get_executor(), [names](const std::string &h, std::uint16_t p) { return names->lookup(h, p); }, 8, 1);
        const auto slow = resolver.resolve(1, "slow", 80, recordAs("slow"));
        const auto waiting = resolver.resolve(1, "cancelled", 80, recordAs("cancelled"));
        resolver.resolve(1, "quick", 80, recordAs("quick"));
        // Both flags are set while slow still holds owner 1's single turn, so neither request can
        // have been answered yet.
        waiting->cancelled = true;
        slow->cancelled = true;
        names->release();
        QVERIFY(waitForAnswer("quick"));
        QVERIFY(!names->hasStarted("cancelled"));
        QVERIFY(!m_answered.contains("slow"));
    }

    void theSystemResolverKnowsLocalhost()
    {
        const relay::Resolution resolution = relay::systemLookup("localhost", 8080);
        QVERIFY(!resolution.error);
        QVERIFY(!resolution.endpoints.empty());
        // localhost may give IPv4 and IPv6 endpoints, so each one is checked.
        for (const auto &endpoint : resolution.endpoints) {
            QVERIFY(endpoint.address().is_loopback());
            QCOMPARE(endpoint.port(), 8080);
        }
    }
};

QTEST_GUILESS_MAIN(TestHostResolver)
#include "tst_hostresolver.moc"

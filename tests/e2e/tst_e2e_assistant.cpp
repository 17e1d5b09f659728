/*
 * Runs the assistant's scenarios end to end and compares the dialog's lines with the exact text
 * expected. One sandbox process and one tunnel service serve all the tests, while each test builds
 * its own client on them before it runs a scenario. The tunnel's state is read over a separate
 * bridge, so it comes from the service and not from the client under test.
 */
#include "SandboxProcess.h"
#include "TunnelFixture.h"
#include "navigation/Navigator.h"
#include "assistant/AssistantFlows.h"
#include "assistant/ScenarioDialog.h"
#include "assistant/Scenarios.h"
#include "Delays.h"
#include "Profile.h"
#include "Registry.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerController.h"
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QSignalSpy>
#include <QTest>

namespace {
/** The client against the real services: waits and time limits at half their length, which a
 *  busy machine's TLS handshakes and tunnel starts still meet. */
struct RealServicesClient : ClientFixture
{
    RealServicesClient(const QUrl &service, const VpnEndpoint &tunnel) : ClientFixture(QStringLiteral("en_US"), service, tunnel)
    {
        // Runs after the base fixture is built, so this scale is in force when a test begins; a 10
        // s limit becomes 5 s.
        Delays::setScale(0.5);
    }
};
} // namespace

/**
 * The assistant's flows against the real sandbox (catalogue, subscription, relays) and the real
 * tunnel service; only the browser is a stand-in.
 */
class TestE2eAssistant : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

    // Members are destroyed in reverse order: the bridge goes first, then the tunnel service, then
    // the sandbox, and last the directory that holds the service's socket.
    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;
    ChildProcess m_tunnelService;
    std::unique_ptr<VpnBridge> m_control; ///< the test's own line to the tunnel service

    // The service, the test's bridge and the clients must all use this one socket path to meet.
    VpnEndpoint tunnel() const { return VpnEndpoint{m_dir.filePath(QStringLiteral("vpn_plugin")), QString()}; }

    // Returns once the scenario has ended, so the dialog's lines are final when a test reads them.
    static std::shared_ptr<ScenarioDialog> run(Scenario scenario)
    {
        return await(AssistantFlows::runScenario(AssistantServices::fromRegistry(), std::move(scenario)));
    }

    VpnStatus tunnelStatus()
    {
        const auto status = await(m_control->getStatus());
        // A request that fails counts as Disconnected, which also ends the wait in
        // settledStatus().
        return status.ok() ? status->status : VpnStatus::Disconnected;
    }

    /** Waits (at most 15 s) until the tunnel is up or has given up. */
    VpnStatus settledStatus()
    {
        QDeadlineTimer deadline(15000);
        VpnStatus status = tunnelStatus();
        // Only Connecting keeps the loop going. At the deadline Connecting itself is returned, so
        // a comparison with Connected fails instead of hanging.
        while (status == VpnStatus::Connecting && !deadline.hasExpired()) {
            QTest::qWait(20);
            status = tunnelStatus();
        }
        return status;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        error = m_tunnelService.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", tunnel().socketPath});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_control = std::make_unique<VpnBridge>(tunnel(), m_texts);
        // start() was given no ready line to wait for, so it returns once the process runs,
        // perhaps before the socket answers. Status requests are repeated until one succeeds, for
        // at most 5 s.
        QDeadlineTimer deadline(5000);
        while (!await(m_control->getStatus()).ok() && !deadline.hasExpired())
            QTest::qWait(50);
    }

    // The service outlives each test's client, so a tunnel left up would still be there in the
    // next test, and noMatchingServerEndsAtTheSecondLineWithoutConnecting() expects Disconnected.
    void cleanup() { await(m_control->stop()); }

    void cleanupTestCase() { m_control.reset(); }

    void theFastestOptionConnectsToTheBestServer()
    {
        RealServicesClient client(m_sandbox.siteRoot(), tunnel());
        const auto dialog = run(Scenarios::fastest());

        const QList<PingInfo> &catalogue = Registry::instance().get<ServerController>().servers();
        QVERIFY(!catalogue.isEmpty());
        // Takes the head of the list as the best server, so the test relies on the catalogue's
        // order. The reference is last used before settledStatus() turns the event loop again.
        const Address &best = catalogue.constFirst().serverAddress;
        QCOMPARE(dialog->title(), QStringLiteral("Setting up for you"));
        QCOMPARE(dialog->buttonLabel(), QStringLiteral("Confirm"));
        QCOMPARE(dialog->lines(), QStringList({"1. Selecting matching servers...", "2. Switching to " + *best.name + " for you...",
                                               "3. Successfully switched to server", "4. ✅All done, you can start browsing"}));
        QCOMPARE(Registry::instance().get<SelectedServerController>().selected().ip, best.ip);
        QCOMPARE(settledStatus(), VpnStatus::Connected);
    }

    void theUkOptionPicksABritishStreamingServerThenOpensTheSite_data()
    {
        QTest::addColumn<bool>("browserInstalled");
        QTest::addColumn<QString>("lastLine");
        const QString site = Profile::builtIn().ukStreamingPage.toString();
        QTest::addRow("browser opens the site") << true << QStringLiteral("5. 🌍 Redirected to Netflix, enjoy watching!");
        QTest::addRow("no browser: the address is shown")
            << false << "5. ❌ Failed to open Netflix, please visit " + site + " manually";
    }
    void theUkOptionPicksABritishStreamingServerThenOpensTheSite()
    {
        QFETCH(bool, browserInstalled);
        QFETCH(QString, lastLine);
        RealServicesClient client(m_sandbox.siteRoot(), tunnel());
        // Must be set before the run, since the scenario opens the page on its way to the last
        // line.
        client.urlOpener().installed = browserInstalled;
        const auto dialog = run(Scenarios::ukStreaming(AssistantServices::fromRegistry(), Profile::builtIn().ukStreamingPage));

        const Address &chosen = Registry::instance().get<SelectedServerController>().selected();
        QCOMPARE(chosen.countryCode.toUpper(), QStringLiteral("GB"));
        // The name is optional: this check returns from the test before the comparison below
        // dereferences an empty one.
        QVERIFY(chosen.name && chosen.name->contains(QLatin1String("netflix"), Qt::CaseInsensitive));
        QCOMPARE(dialog->lines(), QStringList({"1. Selecting matching servers...", "2. Switching to " + *chosen.name + " for you...",
                                               "3. Successfully switched to server", "4.  🎬 Opening Netflix ...", lastLine}));
        QCOMPARE(client.urlOpener().asked, QList<QUrl>{Profile::builtIn().ukStreamingPage});
        // Both rows ask for the page once; only the opened list differs, with 1 entry when a
        // browser is installed and 0 when not, hence the condition before reading its first entry.
        QCOMPARE(client.urlOpener().opened.size(), browserInstalled ? 1 : 0);
        if (browserInstalled)
            QCOMPARE(client.urlOpener().opened[0].first, Profile::builtIn().ukStreamingPage);
    }

    void withoutIdLeakAvoidsTheCheckingCountriesAndTheUsersOwn()
    {
        RealServicesClient client(m_sandbox.siteRoot(), tunnel());
        const auto dialog = run(Scenarios::withoutIdLeak(QStringLiteral("en_US")));
        // The sandbox lists one server outside FR, GB, US, KR and DE.
        QCOMPARE(dialog->lines().value(1), QStringLiteral("2. Switching to Tokyo for you..."));
    }

    void noMatchingServerEndsAtTheSecondLineWithoutConnecting()
    {
        RealServicesClient client(m_sandbox.siteRoot(), tunnel());
        // A Japanese user's own country takes the sandbox's last candidate away.
        const auto dialog = run(Scenarios::withoutIdLeak(QStringLiteral("ja_JP")));
        QCOMPARE(dialog->lines(), QStringList({"1. Selecting matching servers...", "2. ❌Switch failed, no matching server found"}));
        QVERIFY(Registry::instance().get<ServerController>().hasServers()); // the catalogue was there
        QCOMPARE(tunnelStatus(), VpnStatus::Disconnected);
        // A search without a match must leave the user's selection as it was, not only the tunnel.
        QVERIFY(Registry::instance().get<SelectedServerController>().selected().isAutomatic());
    }

    void aConnectionErrorShowsInTheToastAndAtTheEndOfTheThirdLine()
    {
        // Nobody serves this channel, and the client may not start a service of its own.
        RealServicesClient client(m_sandbox.siteRoot(), VpnEndpoint{m_dir.filePath(QStringLiteral("absent")), QString()});
        Navigator &navigator = Registry::instance().get<Navigator>();
        navigator.openScreen(Navigator::Screen::Assistant, Navigator::Transition::Fade); // toasts need a screen
        // Created before the run because a spy records only signals emitted after it exists.
        QSignalSpy toasts(&navigator, &Navigator::toastRequested);

        const auto dialog = run(Scenarios::fastest());
        // Three lines mean the flow stopped at the failed switch; the count is checked before the
        // third line is read by index below.
        QCOMPARE(dialog->lines().size(), 3);
        QCOMPARE(toasts.size(), 1);
        const QString error = toasts[0][0].toString();
        // Every string ends with an empty one, so without this check the endsWith() below would
        // prove nothing.
        QVERIFY(!error.isEmpty());
        QVERIFY2(dialog->lines()[2].startsWith(QStringLiteral("3. ❌Failed to switch services ")), qPrintable(dialog->lines()[2]));
        QVERIFY2(dialog->lines()[2].endsWith(error), qPrintable(dialog->lines()[2]));
    }
};

QTEST_MAIN(TestE2eAssistant)
#include "tst_e2e_assistant.moc"

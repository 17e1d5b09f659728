/*
 * Drives the client's own SubscriptionController, taken from the Registry, against a sandbox that
 * is stopped before a refresh. In one case a coroutine restarts the sandbox while the refresh is
 * still re-sending, and the refresh must succeed; in the other the sandbox stays down and the
 * error text is compared.
 */
#include "SandboxProcess.h"
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "account/SubscriptionController.h"
#include "Delays.h"
#include "Registry.h"

#include <QCoro/QCoroTimer>
#include <QTest>

/** The service goes away between two requests and comes back while the client re-sends. */
class TestE2eServiceRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRequestSurvivesTheServiceRestartingThroughItsResends()
    {
        SandboxProcess sandbox;
        QString error;
        QVERIFY2(sandbox.start(&error), qPrintable(error));
        ClientFixture client(QStringLiteral("en_US"), sandbox.siteRoot());
        Delays::setScale(1.0); // the re-sends come 1 s and then 2 s after a failure
        SubscriptionController &subscription = Registry::instance().get<SubscriptionController>();
        QVERIFY(await(subscription.refreshSubscription()).ok());

        sandbox.stop();
        bool restarted = false;
        // The coroutine uses the lambda's captures after its first suspension, so the lambda has
        // to be a named object that outlives it.
        auto restartSoon = [&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(300)); // after the first attempt failed
            restarted = sandbox.restart(&error);
        };
        auto restarting = restartSoon();
        const auto refreshed = await(subscription.refreshSubscription());
        // The coroutine writes restarted, so it has to finish before the check reads the flag.
        await(std::move(restarting));
        QVERIFY2(restarted, qPrintable(error));
        QVERIFY2(refreshed.ok(), qPrintable(refreshed.error()));
        QVERIFY(sandbox.output().count("getSubInfo") >= 1);
    }

    void aServiceThatStaysAwayFailsWithTheTransitText()
    {
        SandboxProcess sandbox;
        QString error;
        QVERIFY2(sandbox.start(&error), qPrintable(error));
        ClientFixture client(QStringLiteral("en_US"), sandbox.siteRoot());
        // Nothing starts it again here, so the re-sends run out and the failure reaches the
        // caller.
        sandbox.stop();
        const auto refreshed = await(Registry::instance().get<SubscriptionController>().refreshSubscription());
        QCOMPARE(refreshed.error(), QStringLiteral("device_info_network_error:  Connection refused"));
    }
};

QTEST_MAIN(TestE2eServiceRestart)
#include "tst_e2e_service_restart.moc"

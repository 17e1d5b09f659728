/*
 * Follows a server list from the request through probing, caching, ranking and display to the
 * saved shortlist and selection. The pings are scripted in FakePingRunner and the list comes from
 * a callback in Catalogue, so no test needs a network or a ping tool. ServerProber is tested alone
 * first, then through ServerController, whose ranked servers feed ServerListModel together with
 * the favourites and recent servers of ServerShortlist. The saved state is checked by opening a
 * second store over the same settings file. All tests share one delay scale, so a test that
 * changes it has to set it back.
 */
#include "support/Await.h"
#include "support/FakePingRunner.h"
#include "support/MemorySecureStore.h"

#include "Delays.h"
#include "TaskScope.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "servers/PingProbe.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerController.h"
#include "servers/ServerListModel.h"
#include "servers/ServerProber.h"
#include "servers/ServerShortlist.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Expected when the service returns no servers, and from automaticChoice() whatever the cause of
// the failure.
const QString serverListError = QStringLiteral("Failed to get server list, please check your network");

// Port 443 and a false vip flag are fixed here, so tests that need other values change the copy.
// Without a name the server is nameless, which is not the same as having an empty name.
Address server(const QString &ip, const QString &countryCode, std::optional<QString> name = std::nullopt)
{
    return Address{ip, 443, std::move(name), countryCode, false};
}

/** A run's events: an echo for each time, then `lost` time-outs and the summary. */
QList<PingEvent> replies(const QList<double> &rtts, int lost = 0)
{
    // For example, replies({5, 5, 6}, 1) gives three echoes, one time-out and the summary, while
    // replies({}) gives the summary alone.
    QList<PingEvent> events;
    for (double rtt : rtts)
        events << PingEvent::echo(rtt);
    for (int i = 0; i < lost; ++i)
        events << PingEvent::failure(QStringLiteral("Request timed out."));
    events << PingEvent::summary();
    return events;
}

/** The service's server list decoded the way the server-list request decodes it. */
Outcome<QList<Address>> decodeServerList(const char *json)
{
    QList<Address> servers;
    // Text that is not a JSON array yields an empty array here, and so an empty list, not a
    // failure. One bad entry, on the other hand, fails the whole list.
    for (const QJsonValue &entry : QJsonDocument::fromJson(json).array()) {
        Outcome<Address> address = Address::fromJson(entry);
        if (!address)
            return Outcome<QList<Address>>::failure(address.error());
        servers << std::move(address).value();
    }
    return servers;
}

// Keeps the order of the entries, which is what the ranking tests compare.
QStringList ips(const QList<PingInfo> &entries)
{
    QStringList list;
    for (const PingInfo &entry : entries)
        list << entry.serverAddress.ip;
    return list;
}

/** A catalogue holder whose server list request answers with `answer`. */
struct Catalogue
{
    // The runner and translations are declared before the controller because it is built from
    // them, and members are destroyed in reverse order, so they also outlive it.
    FakePingRunner runner;
    Translations translations{QLocale(QStringLiteral("en_US"))};
    // May be replaced between refreshes; the callback reads it anew on each request.
    Outcome<QList<Address>> answer = QList<Address>{};
    // Counts the list requests, which shows whether a call used the catalogue it had or refreshed
    // it.
    int requests = 0;
    // The lambda captures `this`, so a Catalogue must not be copied or moved. Being a coroutine,
    // it also reads that capture through the closure object, which has to live until the task is
    // done.
    ServerController controller{[this]() -> QCoro::Task<Outcome<QList<Address>>> {
                                    ++requests;
                                    co_return Outcome<QList<Address>>(answer);
                                },
                                runner, translations};

    Outcome<void> refresh(int probeSeconds) { return await(controller.refreshServers(probeSeconds)); }
};

/** Preferences in a file of their own, read again by each new store over the same file. */
struct Preferences
{
    // The directory is deleted with this object, so Preferences must outlive the stores opened
    // from it.
    QTemporaryDir dir;
    // Mutable because open() is const, yet hands the store a reference to it.
    mutable MemorySecureStore secrets;

    std::unique_ptr<SettingsStore> open() const
    {
        return std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat),
            secrets);
    }
};

// Gives each row as its section and name, such as "recent London", so that one comparison covers
// order, grouping and text.
QStringList names(const ServerListModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row).data(ServerListModel::SectionRole).toString() + u' '
                     + model.index(row).data(ServerListModel::NameRole).toString();
    return shown;
}

} // namespace

class TestServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all the tests; at this scale a three-second probe takes about 3 ms.
    void initTestCase() { Delays::setScale(0.001); }

    void probeRecordsEveryRunsEvents()
    {
        FakePingRunner runner;
        runner.scripts[QStringLiteral("127.0.0.1")] = replies({10.7, 11, 13});
        runner.scripts[QStringLiteral("127.0.0.2")] = {PingEvent::failure(QStringLiteral("Request timed out.")),
                                                        PingEvent::failedReply(QStringLiteral("Destination host unreachable.")),
                                                        PingEvent::echo(5), PingEvent::summary()};
        // The runner gives no run for this address, so the probe has to cope with a start that
        // fails.
        runner.unstartable << QStringLiteral("127.0.0.3");
        const QList<Address> addresses{server("127.0.0.1", "GB"), server("127.0.0.2", "US"), server("127.0.0.3", "FR")};

        TaskScope tasks;
        const QList<PingInfo> results = await(runPingProbe(runner, tasks, addresses, 2));

        // The server that could not be started keeps its place, so results line up with the
        // addresses passed in.
        QCOMPARE(ips(results), QStringList({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
        QCOMPARE(results[0].sendNum, 3);
        // Times are cut to whole milliseconds, not rounded: 10.7 is recorded as 10.
        QCOMPARE(results[0].rttList, QList<int>({10, 11, 13}));
        // The time-out, the failed reply and the echo each count as one request sent, but only the
        // echo adds a time.
        QCOMPARE(results[1].sendNum, 3);
        QCOMPARE(results[1].rttList, QList<int>{5});
        QCOMPARE(results[2].sendNum, 0);
        // No requests sent must count as unreachable, not as a perfect score.
        QCOMPARE(results[2].score(), PingInfo::unreachableScore);
        // probeSeconds + 1 requests each; every run told to end, then each waited for, in start order.
        QCOMPARE(runner.log, QStringList({"start 127.0.0.1 3", "start 127.0.0.2 3", "start 127.0.0.3 3",
                                          "interrupt 127.0.0.1", "interrupt 127.0.0.2", "stop 127.0.0.1", "stop 127.0.0.2"}));
    }

    void probeLastsItsFullTimeWhenRunsEndAtOnce()
    {
        // Three seconds become 60 ms, long enough to tell a full wait from an early return, which
        // the suite's usual 3 ms would hardly do.
        Delays::setScale(0.02);
        const auto probeTime = Delays::scaled(std::chrono::seconds(3));
        FakePingRunner runner;
        // One echo and the summary, so this run has nothing left to report long before the probe
        // time is up.
        runner.scripts[QStringLiteral("127.0.0.1")] = replies({1});
        QElapsedTimer clock;
        clock.start();
        TaskScope tasks;
        const QList<PingInfo> results = await(runPingProbe(runner, tasks, {server("127.0.0.1", "GB")}, 3));
        const qint64 elapsed = clock.elapsed();
        // Put back before the checks, because a failing check returns from the function and would
        // leave the later tests at the slower scale.
        Delays::setScale(0.001);
        QCOMPARE(results.constFirst().receiveNum, 1);
        QVERIFY2(elapsed >= probeTime.count(), qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }

    void cacheServesShorterProbesOfTheSameServers()
    {
        FakePingRunner runner;
        ServerProber prober(runner);
        const QList<Address> listed{server("127.0.0.1", "GB"), server("127.0.0.2", "US")};

        const ProbedServers startUp = await(prober.probeServers(listed, 3));
        const ProbedServers later = await(prober.probeServers(listed, 2));
        QCOMPARE(later, startUp);
        // Two starts for two calls: the second call pinged nothing.
        QCOMPARE(runner.started(), QStringList({"127.0.0.1", "127.0.0.2"}));
        // A probe of the same length is served as well, so only a longer one misses the cache.
        QCOMPARE(await(prober.probeServers(listed, 3)), startUp);
    }

    void longerProbeReplacesTheCache()
    {
        FakePingRunner runner;
        ServerProber prober(runner);
        const QList<Address> listed{server("127.0.0.1", "GB")};

        const ProbedServers first = await(prober.probeServers(listed, 2));
        const ProbedServers longer = await(prober.probeServers(listed, 3));
        QVERIFY(longer != first);
        // The count is the probe time plus one, so 2 and 3 seconds show up as 3 and 4 requests.
        QCOMPARE(runner.log.filter(QStringLiteral("start")), QStringList({"start 127.0.0.1 3", "start 127.0.0.1 4"}));
        // The shorter request now gets the longer probe's result; the first result is no longer
        // kept.
        QCOMPARE(await(prober.probeServers(listed, 2)), longer);
    }

    void emptyProbeIsNeverCached()
    {
        FakePingRunner runner;
        ServerProber prober(runner);
        // Asks for 3 seconds, longer than the probes below, so a cached empty result would not be
        // ruled out by its length.
        QVERIFY(await(prober.probeServers({}, 3))->isEmpty());
        const QList<Address> listed{server("127.0.0.1", "GB")};
        const ProbedServers probed = await(prober.probeServers(listed, 2));
        QCOMPARE(probed->size(), 1);
        // The first probe with a server in it is cached as usual.
        QCOMPARE(await(prober.probeServers(listed, 2)), probed);
    }

    void changedServerListIsProbedAnew_data()
    {
        QTest::addColumn<QList<Address>>("changed");
        const Address gb = server("127.0.0.1", "GB", QStringLiteral("London"));
        const Address us = server("127.0.0.2", "US");
        // Takes the address by value, so `gb` itself stays unchanged for the other rows.
        const auto with = [](Address address, auto change) {
            change(address);
            return address;
        };
        // The rows up to the vip flag differ from the first list in a single field of one server,
        // so each shows that this field alone is enough to miss the cache.
        QTest::addRow("other ip") << QList<Address>{with(gb, [](Address &a) { a.ip = QStringLiteral("127.0.0.9"); }), us};
        QTest::addRow("other port") << QList<Address>{with(gb, [](Address &a) { a.port = 8443; }), us};
        QTest::addRow("other name") << QList<Address>{with(gb, [](Address &a) { a.name = QStringLiteral("Leeds"); }), us};
        QTest::addRow("name gone") << QList<Address>{with(gb, [](Address &a) { a.name.reset(); }), us};
        QTest::addRow("other country") << QList<Address>{with(gb, [](Address &a) { a.countryCode = QStringLiteral("IE"); }), us};
        QTest::addRow("other vip flag") << QList<Address>{with(gb, [](Address &a) { a.vip = true; }), us};
        // The same servers in another order count as a different list.
        QTest::addRow("other order") << QList<Address>{us, gb};
        QTest::addRow("one more") << QList<Address>{gb, us, server("127.0.0.3", "FR")};
        QTest::addRow("one less") << QList<Address>{gb};
    }

    void changedServerListIsProbedAnew()
    {
        QFETCH(QList<Address>, changed);
        FakePingRunner runner;
        ServerProber prober(runner);
        // Has to stay equal to the `gb` and `us` pair the data rows start from; otherwise every
        // row would differ by accident and prove nothing.
        const ProbedServers startUp =
            await(prober.probeServers({server("127.0.0.1", "GB", QStringLiteral("London")), server("127.0.0.2", "US")}, 3));

        // Shorter than the first probe, so the length would allow a cached answer and only the
        // changed list can force a new one.
        const ProbedServers probed = await(prober.probeServers(changed, 2));
        QVERIFY(probed != startUp);
        QCOMPARE(probed->size(), changed.size());
        QCOMPARE(probed->constFirst().serverAddress.ip, changed.constFirst().ip);
    }

    void refreshSortsAndPublishes()
    {
        Catalogue catalogue;
        catalogue.runner.scripts[QStringLiteral("127.0.0.1")] = replies({});
        catalogue.runner.scripts[QStringLiteral("127.0.0.2")] = replies({5, 5, 6}, 1);
        catalogue.runner.scripts[QStringLiteral("127.0.0.3")] = replies({10, 11, 13});
        catalogue.runner.scripts[QStringLiteral("127.0.0.4")] = replies({}, 3);
        catalogue.answer = QList<Address>{server("127.0.0.1", "GB"), server("127.0.0.2", "US"), server("127.0.0.3", "FR"),
                                          server("127.0.0.4", "DE")};
        // Set up before the first refresh, so the count covers both refreshes.
        QSignalSpy changed(&catalogue.controller, &ServerController::serversChanged);
        QVERIFY(!catalogue.controller.hasServers());

        const Outcome<void> refreshed = catalogue.refresh(3);
        QVERIFY2(refreshed.ok(), qPrintable(refreshed.error()));
        // Score 11, then 130; the two without replies keep their listed order.
        QCOMPARE(ips(catalogue.controller.servers()), QStringList({"127.0.0.3", "127.0.0.2", "127.0.0.1", "127.0.0.4"}));
        QCOMPARE(changed.count(), 1);
        QVERIFY(catalogue.controller.hasServers());

        // The on-demand refresh gets the start-up probe back: nothing is probed or announced.
        const Outcome<void> again = catalogue.refresh(2);
        QVERIFY2(again.ok(), qPrintable(again.error()));
        QCOMPARE(catalogue.runner.started().size(), 4);
        QCOMPARE(changed.count(), 1);
    }

    void failedRefreshLeavesTheCatalogue_data()
    {
        QTest::addColumn<QByteArray>("serverList");
        QTest::addColumn<QString>("error");
        // An empty array decodes without error, so it is the controller that must turn it into a
        // failure.
        QTest::addRow("empty list") << QByteArray("[]") << serverListError;
        // The expected text is taken from Address::fromJson itself, so rewording that message does
        // not break the test.
        QTest::addRow("port as text") << QByteArray(R"([{"ip":"127.0.0.9","port":"443","name":null,"countryCode":"GB","vip":false}])")
                                      << Address::fromJson(QJsonObject{{"ip", "127.0.0.9"}, {"port", "443"}, {"countryCode", "GB"}, {"vip", false}}).error();
    }

    void failedRefreshLeavesTheCatalogue()
    {
        QFETCH(QByteArray, serverList);
        QFETCH(QString, error);
        Catalogue catalogue;
        // The port is written as 443.0 on purpose: a JSON number without a fractional part must be
        // accepted as 443.
        catalogue.answer = decodeServerList(R"([{"ip":"127.0.0.1","port":443.0,"name":"London","countryCode":"GB","vip":false}])");
        QVERIFY(catalogue.refresh(3).ok());
        QCOMPARE(catalogue.controller.servers().constFirst().serverAddress.port, 443);

        // Created after the first refresh, so its signal is not counted.
        QSignalSpy changed(&catalogue.controller, &ServerController::serversChanged);
        catalogue.answer = decodeServerList(serverList.constData());
        const Outcome<void> refreshed = catalogue.refresh(2);
        QVERIFY(!refreshed.ok());
        // Guards the row whose text is computed: an empty expected error would make the next
        // comparison meaningless.
        QVERIFY(!error.isEmpty());
        QCOMPARE(refreshed.error(), error);
        // The server from the first refresh is still there, neither cleared nor replaced.
        QCOMPARE(ips(catalogue.controller.servers()), QStringList{"127.0.0.1"});
        QCOMPARE(changed.count(), 0);
    }

    void findServers_data()
    {
        QTest::addColumn<QStringList>("include");
        QTest::addColumn<QStringList>("exclude");
        // No value means that keywords are not used to filter at all.
        QTest::addColumn<std::optional<QStringList>>("keywords");
        QTest::addColumn<QStringList>("found");
        using Keywords = std::optional<QStringList>;
        QTest::addRow("country and keyword") << QStringList{"GB"} << QStringList{} << Keywords(QStringList{"netflix"})
                                             << QStringList{"127.0.0.1"};
        // Codes are compared without case on both sides: "fr" drops "Fr", and "gb" drops both "gb"
        // and "GB".
        QTest::addRow("excluded in any case") << QStringList{} << QStringList{"fr", "gb"} << Keywords()
                                              << QStringList{"127.0.0.3", "127.0.0.5"};
        QTest::addRow("nothing asked") << QStringList{} << QStringList{} << Keywords()
                                       << QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        // One matching keyword is enough, so the two Netflix servers and Paris are all found.
        QTest::addRow("keyword in any case") << QStringList{} << QStringList{} << Keywords(QStringList{"NETFLIX", "paris"})
                                             << QStringList{"127.0.0.1", "127.0.0.3", "127.0.0.4"};
        QTest::addRow("no match") << QStringList{"jp"} << QStringList{} << Keywords() << QStringList{};
    }

    void findServers()
    {
        QFETCH(QStringList, include);
        QFETCH(QStringList, exclude);
        QFETCH(std::optional<QStringList>, keywords);
        QFETCH(QStringList, found);
        Catalogue catalogue;
        // Equal replies everywhere, so the catalogue keeps the listed order.
        catalogue.answer = QList<Address>{server("127.0.0.1", "gb", QStringLiteral("Netflix UK")),
                                          server("127.0.0.2", "GB", QStringLiteral("London")),
                                          server("127.0.0.3", "US", QStringLiteral("Netflix US")),
                                          server("127.0.0.4", "Fr", QStringLiteral("Paris")), server("127.0.0.5", "US")};
        QVERIFY(catalogue.refresh(3).ok());
        QCOMPARE(ips(await(catalogue.controller.findServers(include, exclude, keywords))), found);
        // The only request is the refresh above; a search in a filled catalogue does not ask the
        // service again.
        QCOMPARE(catalogue.requests, 1);
    }

    void findServersRefreshesAnEmptyCatalogue()
    {
        Catalogue catalogue;
        catalogue.answer = QList<Address>{server("127.0.0.1", "GB")};
        QCOMPARE(ips(await(catalogue.controller.findServers({QStringLiteral("gb")}, {}))), QStringList{"127.0.0.1"});
        // Three requests mean a two-second probe, the same length as for the automatic choice.
        QCOMPARE(catalogue.runner.log.constFirst(), QStringLiteral("start 127.0.0.1 3"));

        Catalogue unreachable;
        unreachable.answer = Outcome<QList<Address>>::failure(QStringLiteral("Connection refused"));
        // The caller gets an empty list and not the error when the refresh fails.
        QVERIFY(await(unreachable.controller.findServers({}, {})).isEmpty());
        // One failed request is enough to give up; there is no second try.
        QCOMPARE(unreachable.requests, 1);
    }

    void automaticChoice()
    {
        Catalogue catalogue;
        // Only the second server has a reply scripted, so a choice that just took the first listed
        // one would fail.
        catalogue.runner.scripts[QStringLiteral("127.0.0.2")] = replies({3});
        catalogue.answer = QList<Address>{server("127.0.0.1", "GB"), server("127.0.0.2", "US")};
        // An empty catalogue is refreshed with 2-second probes first.
        const Outcome<Address> chosen = await(catalogue.controller.automaticChoice());
        QVERIFY2(chosen.ok(), qPrintable(chosen.error()));
        QCOMPARE(chosen->ip, QStringLiteral("127.0.0.2"));
        QCOMPARE(catalogue.runner.log.constFirst(), QStringLiteral("start 127.0.0.1 3"));
        QVERIFY(await(catalogue.controller.automaticChoice()).ok());
        // The second choice used the catalogue filled by the first.
        QCOMPARE(catalogue.requests, 1);

        // Whatever made the refresh fail, the choice reports the server-list text.
        Catalogue broken;
        // The text port makes decoding fail with a message of its own, which must not reach the
        // caller.
        broken.answer = decodeServerList(R"([{"ip":"127.0.0.1","port":"443","countryCode":"GB","vip":false}])");
        const Outcome<Address> failed = await(broken.controller.automaticChoice());
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error(), serverListError);
    }

    void locationRows()
    {
        Catalogue catalogue;
        Preferences preferences;
        const auto settings = preferences.open();
        ServerShortlist shortlist(*settings);
        ServerListModel model(catalogue.controller, shortlist, catalogue.translations);
        // The automatic entry is there even before the catalogue has any servers.
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex fast = model.index(0);
        QCOMPARE(fast.data(ServerListModel::FlagRole).toString(), QStringLiteral("🚀"));
        QCOMPARE(fast.data(ServerListModel::NameRole).toString(), QStringLiteral("FAST"));
        // The automatic entry reports 0, unlike a server without replies, which reports -1.
        QCOMPARE(fast.data(ServerListModel::AverageRttRole).toInt(), 0);
        QVERIFY(model.addressAt(0).isAutomatic());
        QVERIFY(!model.addressAt(0).vip);

        catalogue.runner.scripts[QStringLiteral("127.0.0.1")] = replies({12, 14});
        catalogue.answer = QList<Address>{server("127.0.0.1", "gb", QStringLiteral("London")), server("127.0.0.2", "US")};
        // Watches the model, not the controller: a refresh must reach the view as a single reset.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(catalogue.refresh(3).ok());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        const QModelIndex london = model.index(1);
        QCOMPARE(london.data(ServerListModel::FlagRole).toString(), QStringLiteral("🇬🇧"));
        QCOMPARE(london.data(ServerListModel::NameRole).toString(), QStringLiteral("London"));
        // The mean of 12 and 14.
        QCOMPARE(london.data(ServerListModel::AverageRttRole).toInt(), 13);
        const QModelIndex nameless = model.index(2);
        // A server without a name is shown by its country code.
        QCOMPARE(nameless.data(ServerListModel::NameRole).toString(), QStringLiteral("US"));
        QCOMPARE(nameless.data(ServerListModel::AverageRttRole).toInt(), -1);
        QCOMPARE(model.addressAt(2).ip, QStringLiteral("127.0.0.2"));

        // Starred and recent servers are pinned once each, above the whole ranking; a search keeps FAST.
        catalogue.answer = QList<Address>{server("127.0.0.1", "gb", QStringLiteral("London")), server("127.0.0.2", "US"),
                                          server("127.0.0.3", "DE", QStringLiteral("Berlin"))};
        // The third server makes this a different list, so it is probed anew. London is the only
        // one that replies and stays first; US and Berlin follow in listed order.
        QVERIFY(catalogue.refresh(3).ok());
        // Row numbers shift with each change below: pinning Berlin puts it in row 1 and moves
        // London from row 1 to row 2, which the next line relies on.
        shortlist.toggleFavourite(model.addressAt(3));  // Berlin
        shortlist.recordConnected(model.addressAt(2));  // London
        shortlist.recordConnected(model.addressAt(1));  // Berlin again: shown once, as a favourite
        QCOMPARE(names(model), QStringList({"fast FAST", "favourites Berlin", "recent London", "all London", "all US",
                                            "all Berlin"}));
        // Row 1 is Berlin's pinned row and row 5 the same server in the full ranking, while row 3
        // is London, which is recent but not starred.
        QVERIFY(model.index(1).data(ServerListModel::FavouriteRole).toBool());
        QVERIFY(model.index(5).data(ServerListModel::FavouriteRole).toBool()); // starred wherever it shows
        QVERIFY(!model.index(3).data(ServerListModel::FavouriteRole).toBool());
        QCOMPARE(model.addressAt(2).ip, QStringLiteral("127.0.0.1"));
        // Neither the name shown nor the code "US" contains this text, so the match has to come
        // from the country's full name, again without regard to case.
        model.setSearchText(QStringLiteral("STATES"));
        QCOMPARE(names(model), QStringList({"fast FAST", "all US"}));
    }

    void shortlistKeepsTheLastThreeServers_data()
    {
        // A QVariant and not a string, because the settings may hold a value of another type.
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QStringList>("connects"); // the servers' addresses; "FAST" for the automatic entry
        QTest::addColumn<QStringList>("recent");
        QTest::addRow("latest first, three kept") << QVariant() << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}
                                                  << QStringList{"10.0.0.4:443", "10.0.0.3:443", "10.0.0.2:443"};
        QTest::addRow("again moves up, once") << QVariant() << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.1"}
                                              << QStringList{"10.0.0.1:443", "10.0.0.2:443"};
        QTest::addRow("FAST never kept") << QVariant() << QStringList{"10.0.0.1", "FAST"} << QStringList{"10.0.0.1:443"};
        // Only two entries survive. The others are a number, a text without a port, one without a
        // host, ports outside 1 to 65535, a repeat and a port that is not a number. "::1:8443"
        // must be split at its last colon, giving the host "::1".
        QTest::addRow("malformed entries skipped")
            << QVariant(QStringLiteral(R"(["10.0.0.9:443",7,"nohost",":443","10.0.0.8:0","10.0.0.7:70000","10.0.0.9:443","::1:8443","x:y"])"))
            << QStringList{} << QStringList{"10.0.0.9:443", "::1:8443"};
        // A saved value that is not a list counts as empty, and the next connect is recorded as
        // usual.
        QTest::addRow("not a list") << QVariant(QStringLiteral("10.0.0.9:443")) << QStringList{"10.0.0.1"}
                                    << QStringList{"10.0.0.1:443"};
        QTest::addRow("not a text") << QVariant(42) << QStringList{} << QStringList{};
    }
    void shortlistKeepsTheLastThreeServers()
    {
        QFETCH(QVariant, saved);
        QFETCH(QStringList, connects);
        QFETCH(QStringList, recent);
        Preferences preferences;
        // A temporary that is destroyed at the end of the statement, which writes the value out
        // before the store below opens the file.
        QSettings(preferences.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("recent_servers"), saved);
        {
            // The block ends the first store's life before the second one opens, as a restart
            // would.
            const auto settings = preferences.open();
            ServerShortlist shortlist(*settings);
            // The other addresses get port 443 from server(), hence the ":443" in the expected
            // entries.
            for (const QString &ip : connects)
                shortlist.recordConnected(ip == u"FAST" ? Address::automatic(false) : server(ip, "GB"));
            QCOMPARE(shortlist.recent(), recent);
        }
        const auto settings = preferences.open();
        QCOMPARE(ServerShortlist(*settings).recent(), recent); // kept over a restart
    }

    void selectionIsSavedAndRestored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        MemorySecureStore secrets;
        {
            SettingsStore settings(std::make_unique<QSettings>(path, QSettings::IniFormat), secrets);
            SelectedServerController selection(settings);
            selection.start();
            // With nothing saved yet, the selection starts as the automatic entry with its vip
            // flag set.
            QVERIFY(selection.selected().isAutomatic());
            QVERIFY(selection.selected().vip);

            QSignalSpy changed(&selection, &SelectedServerController::selectedChanged);
            // Differs from the current selection only in the vip flag, and that must be enough to
            // count as a change.
            selection.selectServer(Address::automatic(false));
            QCOMPARE(changed.count(), 1);
            // Compared as exact text, so a change to the order or spelling of the saved fields
            // shows up here.
            QCOMPARE(settings.perAddress().value(),
                     QStringLiteral(R"({"ip":"","port":0,"name":"FAST","countryCode":"FAST","vip":false})"));
            // The very address already selected: saved again, nobody told.
            selection.selectServer(selection.selected());
            QCOMPARE(changed.count(), 1);
            // The comma and quotes have to survive both the JSON text and the INI file around it.
            selection.selectServer(server("127.0.0.1", "GB", QStringLiteral("London, \"Soho\"")));
            QCOMPARE(changed.count(), 2);
        }
        SettingsStore settings(std::make_unique<QSettings>(path, QSettings::IniFormat), secrets);
        SelectedServerController restored(settings);
        // The saved address is looked at only after start(), as in the first session above.
        restored.start();
        QCOMPARE(restored.selected().ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(restored.selected().name, QStringLiteral("London, \"Soho\""));
    }

    void unreadableSelectionKeepsTheAutomaticEntry_data()
    {
        QTest::addColumn<QVariant>("saved");
        // Cut off in the middle of the object, so the parser itself fails; the next two rows are
        // valid JSON of the wrong shape or type.
        QTest::addRow("not json") << QVariant(QStringLiteral("{\"ip\":"));
        QTest::addRow("not an object") << QVariant(QStringLiteral("[1]"));
        // One field of the wrong type rejects the whole address, and the valid ip is not kept.
        QTest::addRow("port as text") << QVariant(QStringLiteral(R"({"ip":"1.2.3.4","port":"443","name":null,"countryCode":"GB","vip":false})"));
        QTest::addRow("not a text") << QVariant(42);
    }

    void unreadableSelectionKeepsTheAutomaticEntry()
    {
        QFETCH(QVariant, saved);
        QTemporaryDir dir;
        auto preferences = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        // Must be set before the settings object is moved into the store, since the local pointer
        // is empty afterwards.
        preferences->setValue(QStringLiteral("per_address"), saved);
        MemorySecureStore secrets;
        SettingsStore settings(std::move(preferences), secrets);
        SelectedServerController selection(settings);
        // Has to precede start(), which issues the warning; the pattern also demands some reason
        // after the colon.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error parsing server address: .+")));
        selection.start();
        QVERIFY(selection.selected().isAutomatic());
        // The result is the same entry a first start gives, vip flag included.
        QVERIFY(selection.selected().vip);
    }
};

// Provides an application object without a GUI, which is enough because the model is read directly
// and no view is involved.
QTEST_GUILESS_MAIN(TestServers)
#include "tst_servers.moc"

/*
 * Runs SystemProxy against the stores a desktop session really uses and compares what separate
 * tools read back. The main path sets a user's own values, applies the proxy, changes one key as
 * the user would, and restores. A second path restores from a journal file that the test wrote
 * itself, and the last tests ask a backend directly. All of them share the process environment:
 * the configuration folder is set once before the first test, and XDG_CURRENT_DESKTOP must be set
 * before a backend is asked for. GNOME values are in GVariant text form, so strings carry their
 * own quotes.
 */
#include "support/DesktopProxyTools.h"
#include "DesktopBackends.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Settings = QList<QPair<QString, QString>>;
using Setting = QPair<QString, QString>;

} // namespace
// Lets a QVariant, and so a table column, hold the list type. The macro specialises a template of
// the global namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Settings)

/**
 * The system proxy through the desktops' real stores: GSettings with GNOME's installed schemas on
 * GIO's keyfile back end, and KDE's kioslaverc through kreadconfig5/kwriteconfig5, each in a
 * private configuration folder, checked with the desktop's own tools.
 */
class TestDesktopProxyStores : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        // Before GIO first looks: it keeps the folder and the back end it found.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // The keyfile back end keeps its settings in a file below the configuration folder, so a
        // run leaves the settings of the person who starts it alone.
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }

    void connectingAndRestoringKeepsTheUsersSettings_data()
    {
        // The columns follow the course of the test: the values before connecting, those expected
        // while connected, the one key changed meanwhile, and those expected after restoring.
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<Settings>("usersOwn");
        QTest::addColumn<Settings>("connected");
        QTest::addColumn<Setting>("changedByTheUser");
        QTest::addColumn<Settings>("restored");

        // The changed key is one the user had set and connecting had overwritten. After restoring,
        // the host keeps the newer 'their-proxy.example', while the untouched port beside it goes
        // from 10808 back to 3128. Restoring therefore decides key by key, not for the proxy as a
        // whole.
        QTest::addRow("GNOME") << QStringLiteral("GNOME")
                               << Settings{{"org.gnome.system.proxy:mode", "'auto'"},
                                           {"org.gnome.system.proxy:autoconfig-url", "'http://wpad.example/proxy.pac'"},
                                           {"org.gnome.system.proxy:ignore-hosts", "['intranet.example']"},
                                           {"org.gnome.system.proxy.http:host", "'corp-proxy.example'"},
                                           {"org.gnome.system.proxy.http:port", "3128"}}
                               << Settings{{"org.gnome.system.proxy:mode", "'manual'"},
                                           {"org.gnome.system.proxy.http:host", "'127.0.0.1'"},
                                           {"org.gnome.system.proxy.http:port", "10808"},
                                           {"org.gnome.system.proxy.https:port", "10808"},
                                           {"org.gnome.system.proxy.socks:host", "'127.0.0.1'"},
                                           {"org.gnome.system.proxy.socks:port", "10801"},
                                           {"org.gnome.system.proxy:ignore-hosts",
                                            "['localhost', '127.0.0.0/8', '::1', '10.0.0.0/8', '172.16.0.0/12', '192.168.0.0/16', "
                                            "'169.254.0.0/16', '*.local']"}}
                               << qMakePair(QStringLiteral("org.gnome.system.proxy.http:host"), QStringLiteral("'their-proxy.example'"))
                               << Settings{{"org.gnome.system.proxy:mode", "'auto'"},
                                           {"org.gnome.system.proxy:autoconfig-url", "'http://wpad.example/proxy.pac'"},
                                           {"org.gnome.system.proxy:ignore-hosts", "['intranet.example']"},
                                           {"org.gnome.system.proxy.http:host", "'their-proxy.example'"},
                                           {"org.gnome.system.proxy.http:port", "3128"},
                                           {"org.gnome.system.proxy.socks:host", "''"}, // never set: back to the default
                                           {"org.gnome.system.proxy.socks:port", "0"}};
        // Here the changed key, httpsProxy, had no value before connecting. Restoring would
        // normally remove it, but it no longer holds what connecting wrote, so the user's new
        // value stays. The socksProxy key was not touched in between and is removed. In these
        // values a space, not a colon, separates host and port.
        QTest::addRow("KDE") << QStringLiteral("KDE")
                             << Settings{{"ProxyType", "2"},
                                         {"Proxy Config Script", "http://wpad.example/proxy.pac"},
                                         {"NoProxyFor", "intranet.example"},
                                         {"httpProxy", "http://corp-proxy.example 3128"}}
                             << Settings{{"ProxyType", "1"},
                                         {"httpProxy", "http://127.0.0.1 10808"},
                                         {"httpsProxy", "http://127.0.0.1 10808"},
                                         {"socksProxy", "socks://127.0.0.1 10801"},
                                         {"NoProxyFor", "localhost,127.0.0.0/8,::1,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16,*.local"}}
                             << qMakePair(QStringLiteral("httpsProxy"), QStringLiteral("http://their-proxy.example 8080"))
                             << Settings{{"ProxyType", "2"},
                                         {"Proxy Config Script", "http://wpad.example/proxy.pac"},
                                         {"NoProxyFor", "intranet.example"},
                                         {"httpProxy", "http://corp-proxy.example 3128"},
                                         {"httpsProxy", "http://their-proxy.example 8080"},
                                         {"socksProxy", ""}}; // never set: gone again
    }

    void connectingAndRestoringKeepsTheUsersSettings()
    {
        QFETCH(QString, desktop);
        QFETCH(Settings, usersOwn);
        QFETCH(Settings, connected);
        QFETCH(Setting, changedByTheUser);
        QFETCH(Settings, restored);
        const DesktopProxyTools tools{desktop};
        // The choice of backend follows this variable, so it is set before forSession() is called.
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        for (const auto &[key, value] : usersOwn)
            tools.set(key, value);

        const SystemProxy::Backends backends = desktopProxyBackends();
        auto backend = backends.forSession();
        QVERIFY2(backend, "the desktop's store is missing");
        // A fresh folder for each row, so no journal or autostart entry of an earlier row can
        // influence this one.
        QTemporaryDir state;
        SystemProxy proxy(backends, ProxyJournal(state.filePath(QStringLiteral("journal.json"))),
                          LoginRestoreEntry(QStringLiteral("/usr/bin/tarnwick-tunneld"), state.filePath(QStringLiteral("autostart"))));
        // The first port is the SOCKS one and the second the HTTP one, as the expected values
        // show: 10801 appears under socks, 10808 under http and https.
        QVERIFY(proxy.apply({10801, 10808}));
        for (const auto &[key, value] : connected)
            QCOMPARE(tools.get(key), value);

        tools.set(changedByTheUser.first, changedByTheUser.second);
        // The store sees another program's change through its own file monitor, in the event loop.
        std::string error;
        // Three things must hold: the read succeeded, the key has a value at all, and it is the
        // new one. Without this wait of up to five seconds, restore() could still see the value
        // written on connecting, take the key for its own and overwrite the user's change.
        QVERIFY(QTest::qWaitFor([&] {
            const auto current = backend->read({changedByTheUser.first.toStdString()}, error);
            return current && current->begin()->second && QString::fromStdString(*current->begin()->second) == changedByTheUser.second;
        }, 5000));

        proxy.restore();
        for (const auto &[key, value] : restored)
            QCOMPARE(tools.get(key), value);
        // The journal is gone after a complete restore, so a later start finds nothing left to put
        // back.
        QVERIFY(!QFile::exists(state.filePath(QStringLiteral("journal.json"))));
    }

    void aPlantedJournalWritesNothing_data()
    {
        QTest::addColumn<QString>("desktop");
        // This column is both the state set up beforehand and the state expected afterwards, since
        // nothing may be written.
        QTest::addColumn<Settings>("current");
        QTest::addColumn<QByteArray>("journal");
        // Each journal's "ours" matches the store, so everything it names would be written back.
        QTest::addRow("GNOME: a configuration script, which connecting never writes")
            << QStringLiteral("GNOME")
            << Settings{{"org.gnome.system.proxy:mode", "'manual'"}, {"org.gnome.system.proxy:autoconfig-url", "'http://wpad.example/proxy.pac'"}}
            << QByteArray(R"({"backend":"gnome",)" R"("saved":{"org.gnome.system.proxy:mode":"'auto'","org.gnome.system.proxy:autoconfig-url":"'http:\/\/attacker.example/p.pac'"},)" R"("ours":{"org.gnome.system.proxy:mode":"'manual'","org.gnome.system.proxy:autoconfig-url":"'http:\/\/wpad.example/proxy.pac'"}})");
        // The host alone would be acceptable, and it comes before the faulty entry. Only a check
        // of the whole journal before the first write leaves it untouched; checking each key just
        // before writing it would already have changed the host.
        QTest::addRow("GNOME: a text where a boolean belongs, after a host")
            << QStringLiteral("GNOME")
            << Settings{{"org.gnome.system.proxy.http:host", "'127.0.0.1'"}, {"org.gnome.system.proxy:use-same-proxy", "false"}}
            << QByteArray(R"({"backend":"gnome",)" R"("saved":{"org.gnome.system.proxy.http:host":"'attacker.example'","org.gnome.system.proxy:use-same-proxy":"'yes'"},)" R"("ours":{"org.gnome.system.proxy.http:host":"'127.0.0.1'","org.gnome.system.proxy:use-same-proxy":"false"}})");
        QTest::addRow("KDE: a configuration script, which connecting never writes")
            << QStringLiteral("KDE") << Settings{{"ProxyType", "1"}, {"Proxy Config Script", "http://wpad.example/proxy.pac"}}
            << QByteArray(R"({"backend":"kde",)" R"("saved":{"ProxyType":"2","Proxy Config Script":"http:\/\/attacker.example/p.pac"},)" R"("ours":{"ProxyType":"1","Proxy Config Script":"http:\/\/wpad.example/proxy.pac"}})");
        // httpProxy is a key that connecting does write, and its value has the usual form, so the
        // type 7 alone must be enough to reject the whole journal.
        QTest::addRow("KDE: a proxy type KDE does not have")
            << QStringLiteral("KDE") << Settings{{"ProxyType", "1"}, {"httpProxy", "http://127.0.0.1 10808"}}
            << QByteArray(R"({"backend":"kde",)" R"("saved":{"ProxyType":"7","httpProxy":"http:\/\/attacker.example 3128"},)" R"("ours":{"ProxyType":"1","httpProxy":"http:\/\/127.0.0.1 10808"}})");
    }

    void aPlantedJournalWritesNothing()
    {
        QFETCH(QString, desktop);
        QFETCH(Settings, current);
        QFETCH(QByteArray, journal);
        const DesktopProxyTools tools{desktop};
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        for (const auto &[key, value] : current)
            tools.set(key, value);
        QTemporaryDir state;
        QFile planted(state.filePath(QStringLiteral("journal.json")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(journal);
        // Closing flushes the buffered bytes, so the journal is complete on disk before
        // SystemProxy reads it.
        planted.close();

        // There is no apply() before this: a new object has only the journal to go by, as after a
        // run that ended while connected.
        SystemProxy(desktopProxyBackends(), ProxyJournal(planted.fileName()),
                    LoginRestoreEntry(QStringLiteral("/usr/bin/tarnwick-tunneld"), state.filePath(QStringLiteral("autostart"))))
            .restore();
        for (const auto &[key, value] : current)
            QCOMPARE(tools.get(key), value);
        // The rejected journal is renamed, not deleted. Its old name is free again, and exactly
        // one copy with the new suffix remains for inspection.
        QVERIFY(!planted.exists());
        QCOMPARE(QDir(state.path()).entryList({QStringLiteral("journal.json.unreadable-*")}).size(), 1);
    }

    void aValueOutsideAKeysChoicesIsRefused()
    {
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        auto backend = desktopProxyBackends().forSession();
        QVERIFY(backend);
        // The value is a well-formed string, so its type fits the key; only the schema's list of
        // choices rules it out.
        const std::string error = backend->write({{"org.gnome.system.proxy:mode", "'everything'"}});
        QCOMPARE(QString::fromStdString(error), QStringLiteral("Not a choice of org.gnome.system.proxy mode: 'everything'"));
        // GSettings ends the whole program when asked for a key its schema lacks, so the backend
        // has to look the key up first and return a text instead.
        QCOMPARE(QString::fromStdString(backend->write({{"org.gnome.system.proxy:colour", "'blue'"}})),
                 QStringLiteral("GSettings has no key org.gnome.system.proxy colour"));
    }

    void anUnknownDesktopHasNoStore()
    {
        // For a desktop without a backend forSession() gives a null result, which callers have to
        // check before use.
        qputenv("XDG_CURRENT_DESKTOP", "Sway");
        QVERIFY(!desktopProxyBackends().forSession());
        // The variable is a colon-separated list, and a match in second place has to count too.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        QVERIFY(desktopProxyBackends().forSession());
    }
};

QTEST_GUILESS_MAIN(TestDesktopProxyStores)
#include "tst_desktop_proxy_stores.moc"

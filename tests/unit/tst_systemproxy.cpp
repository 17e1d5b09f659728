/*
 * Takes SystemProxy through saving, applying and restoring, with the desktop's values kept in a
 * map and the journal and login entry written as real files in a temporary folder. The map sits in
 * a shared State, so a test can drop one SystemProxy and build another on the same desktop, as a
 * restarted service would. Backends only read and write that State, while the journal on disk
 * carries the user's values from apply() to restore(). The tests compare the whole map afterwards,
 * so a key left behind shows up as well as a wrong value.
 */
#include "SystemProxy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

/** A desktop's proxy store in memory; every instance shares the same values, as a desktop's do. */
class MemoryProxyStore : public SystemProxyBackend
{
public:
    struct State
    {
        std::map<std::string, std::string> values;
        // Good for a single write: write() clears it, so a second write that undoes the first can
        // succeed.
        bool failNextWrite = false;
    };

    explicit MemoryProxyStore(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::string name() const override { return "memory"; }
    // The keys given here are the ones connecting changes. "pac" is not among them and has to stay
    // as it was throughout.
    ProxyValues proxyValues(LocalProxyPorts ports) const override
    {
        return {{"mode", "manual"}, {"http", "127.0.0.1:" + std::to_string(ports.http)}, {"socks", "127.0.0.1:" + std::to_string(ports.socks)}};
    }
    // Every key asked for is in the result, with nullopt for one that is not set. Restoring
    // depends on that difference to know whether to put a value back or erase the key.
    std::optional<ProxyValues> read(const std::vector<std::string> &keys, std::string &) override
    {
        ProxyValues values;
        for (const std::string &key : keys)
            values[key] = m_state->values.contains(key) ? std::optional(m_state->values.at(key)) : std::nullopt;
        return values;
    }
    // An empty text accepts the value, and anything else is the reason for refusing it.
    std::string checkValue(const std::string &key, const std::string &value) const override
    {
        return isPlainText(value) ? std::string() : "Not a value of " + key;
    }
    // A key without a value is erased, not set to an empty text. An empty return means success.
    std::string write(const ProxyValues &values) override
    {
        // exchange() reads and clears the flag in one step. The failure leaves one value changed,
        // so the caller has something to undo.
        if (std::exchange(m_state->failNextWrite, false)) { // the first value goes in, then the store fails
            m_state->values[values.begin()->first] = values.begin()->second.value_or("");
            return "the store is locked";
        }
        for (const auto &[key, value] : values)
            if (value)
                m_state->values[key] = *value;
            else
                m_state->values.erase(key);
        return {};
    }

private:
    std::shared_ptr<State> m_state;
};

using Values = std::map<std::string, std::string>;
// There is no "socks" here, so putting these values back also means removing that key.
const Values userValues{{"mode", "auto"}, {"pac", "http://wpad.example/proxy.pac"}, {"http", "proxy.example:3128"}};
const LocalProxyPorts ports{10801, 10808};

} // namespace

/**
 * The system proxy's rules on a store in memory, with the real journal and login entry files:
 * the user's values come back, a value they changed in between stays, a journal left by a
 * killed service is restored by the next one, and an unreadable journal changes nothing.
 */
class TestSystemProxy : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to every backend a test creates, so it stands for the one desktop they all work on.
    std::shared_ptr<MemoryProxyStore::State> m_store;
    // When false, the first factory below returns null, as on a desktop whose proxy settings have
    // no backend.
    bool m_knownDesktop = true;

    QString journalPath() const { return m_dir->filePath(QStringLiteral("state/tarnwick-vpn/system-proxy.json")); }
    // The file name is LoginRestoreEntry's own choice, as it is given only the folder. The two
    // have to agree.
    QString entryPath() const { return m_dir->filePath(QStringLiteral("autostart/tarnwick-vpn-restore-proxy.desktop")); }

    // Each call builds a new instance on the same State and the same files. The first factory
    // picks the backend for the current desktop, the second finds one by name, which restoring
    // needs because the journal records the backend it was written for.
    SystemProxy systemProxy()
    {
        SystemProxy::Backends backends{
            [this]() -> std::unique_ptr<SystemProxyBackend> {
                return m_knownDesktop ? std::make_unique<MemoryProxyStore>(m_store) : nullptr;
            },
            [this](const std::string &name) -> std::unique_ptr<SystemProxyBackend> {
                return name == "memory" ? std::make_unique<MemoryProxyStore>(m_store) : nullptr;
            }};
        return SystemProxy(backends, ProxyJournal(journalPath()),
                           LoginRestoreEntry(QStringLiteral("/opt/Tarnwick VPN/tarnwick-tunneld"), m_dir->filePath(QStringLiteral("autostart"))));
    }

    // Taken from the backend itself, so it follows any change to proxyValues(). Dereferencing is
    // fine because that method gives every key a value.
    Values ours() const
    {
        Values values;
        for (const auto &[key, value] : MemoryProxyStore(m_store).proxyValues(ports))
            values[key] = *value;
        return values;
    }

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so they all start from the
    // user's values and an empty folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_shared<MemoryProxyStore::State>(MemoryProxyStore::State{userValues, false});
        m_knownDesktop = true;
    }

    void connectingSavesFirstAndDisconnectingGivesEverythingBack()
    {
        SystemProxy proxy = systemProxy();
        QVERIFY(proxy.apply(ports));
        Values expected = ours();
        expected["pac"] = userValues.at("pac"); // not a key that connecting changes
        QCOMPARE(m_store->values, expected);
        QVERIFY(QFile::exists(journalPath()));

        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The program path contains a space and is therefore quoted, while the option stays
        // outside the quotes.
        QVERIFY(entry.readAll().contains("Exec=\"/opt/Tarnwick VPN/tarnwick-tunneld\" --restore-system-proxy\n"));

        proxy.restore();
        QCOMPARE(m_store->values, userValues);
        QVERIFY(!QFile::exists(journalPath()));
        QVERIFY(!QFile::exists(entryPath()));
    }

    void theJournalIsOwnerOnlyWhateverTheUmask()
    {
        // With a mask of 0 the bits on disk are those the code asked for. Under a common mask of
        // 022, a file created with 0666 would show 0644, and here it shows 0666.
        const mode_t umaskBefore = ::umask(0);
        // The result is kept and checked only after the mask is back, since a failing QVERIFY
        // returns at once and would leave the mask at 0 for the tests that follow.
        const bool applied = systemProxy().apply(ports);
        ::umask(umaskBefore);
        QVERIFY(applied);
        struct stat journal{};
        QCOMPARE(::stat(QFile::encodeName(journalPath()).constData(), &journal), 0);
        // st_mode also holds the file type, which 0777 masks out.
        QCOMPARE(journal.st_mode & 0777, mode_t(0600));
        struct stat folder{};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(journalPath()).absolutePath()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 0777, mode_t(0700));
    }

    void aKeyTheUserNeverSetIsResetAgain()
    {
        // "mode", "http" and "socks" are all unset here, so the journal has to record them as
        // absent and restoring has to erase them.
        m_store->values = {{"pac", "http://wpad.example/proxy.pac"}};
        SystemProxy proxy = systemProxy();
        QVERIFY(proxy.apply(ports));
        proxy.restore();
        QCOMPARE(m_store->values, (Values{{"pac", "http://wpad.example/proxy.pac"}}));
    }

    void aValueTheUserChangedWhileConnectedStays()
    {
        SystemProxy proxy = systemProxy();
        QVERIFY(proxy.apply(ports));
        // "http" no longer holds what apply() wrote, and that is how restoring can tell that the
        // user has changed it. The other keys still match and go back.
        m_store->values["http"] = "their.proxy:8080";
        proxy.restore();
        Values expected = userValues;
        expected["http"] = "their.proxy:8080";
        QCOMPARE(m_store->values, expected);
    }

    void aJournalLeftByAKilledServiceIsRestoredByTheNextOne()
    {
        // The temporary is gone at the end of this statement, while the changed values and the
        // journal remain.
        QVERIFY(systemProxy().apply(ports)); // that instance never restores, as after kill -9
        SystemProxy next = systemProxy();
        // This instance never called apply(), so it knows the user's values only from the journal
        // on disk.
        next.restore();
        QCOMPARE(m_store->values, userValues);
        QVERIFY(!QFile::exists(journalPath()));
    }

    void applyingAgainKeepsTheValuesSavedFirst()
    {
        SystemProxy proxy = systemProxy();
        QVERIFY(proxy.apply(ports));
        QVERIFY(proxy.apply({20801, 20808})); // another server with other ports
        QCOMPARE(m_store->values.at("http"), "127.0.0.1:20808");
        proxy.restore();
        QCOMPARE(m_store->values, userValues);
    }

    void aFailedWriteLeavesTheUserValues()
    {
        m_store->failNextWrite = true;
        SystemProxy proxy = systemProxy();
        QVERIFY(!proxy.apply(ports));
        // One value had already gone in before the store failed, so equality here means that it
        // was taken back.
        QCOMPARE(m_store->values, userValues);
        QVERIFY(!QFile::exists(journalPath()));
        QVERIFY(!QFile::exists(entryPath()));
    }

    void aJournalThatCannotBeWrittenChangesNothing()
    {
        // Creates the parent only, so that the name of the journal's own folder is free for the
        // file below.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("state"))));
        // A file where the journal's folder belongs: the journal cannot be written.
        QFile blocker(m_dir->filePath(QStringLiteral("state/tarnwick-vpn")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The journal has to be written before the first value changes. Without it, nothing could
        // later tell what to restore.
        QVERIFY(!systemProxy().apply(ports));
        QCOMPARE(m_store->values, userValues);
    }

    void noKnownDesktopChangesNothing()
    {
        m_knownDesktop = false;
        QVERIFY(!systemProxy().apply(ports));
        QCOMPARE(m_store->values, userValues);
        QVERIFY(!QFile::exists(journalPath()));
    }

    // Each row is the exact content of a journal that must be turned down as a whole, even where
    // some of its keys would be usable.
    void anUnreadableJournalIsKeptAsideAndNothingChanges_data()
    {
        QTest::addColumn<QByteArray>("journal");
        // Ends in the middle of an object, like a file that was only partly written.
        QTest::addRow("not JSON") << QByteArray("{\"backend\":\"memory\",\"saved\":{");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("no backend") << QByteArray(R"({"saved":{"mode":"auto"},"ours":{"mode":"manual"}})");
        QTest::addRow("a value not a text") << QByteArray(R"({"backend":"memory","saved":{"mode":1},"ours":{"mode":"manual"}})");
        // "ours" names a key for which "saved" has no entry. An unset key is written as null, so
        // leaving it out does not mean the same.
        QTest::addRow("no saved value for a key") << QByteArray(R"({"backend":"memory","saved":{},"ours":{"mode":"manual"}})");
        QTest::addRow("nothing of ours") << QByteArray(R"({"backend":"memory","saved":{},"ours":{}})");
        // Every value is well formed, but "pac" is not a key that proxyValues() writes, so a
        // journal has no business setting it.
        QTest::addRow("a key connecting never writes")
            << QByteArray(R"({"backend":"memory","saved":{"mode":"auto","pac":"http:\/\/attacker.example/p.pac"},"ours":{"mode":"manual","pac":null}})");
        // In the raw literal \n stays two characters, which JSON turns into a line break. The
        // journal parses, and it is the value that is refused.
        QTest::addRow("a value not of its key's type") << QByteArray(R"({"backend":"memory","saved":{"mode":"auto\n"},"ours":{"mode":"manual"}})");
        // Well formed apart from its length, so only a limit on the size can turn it down.
        QTest::addRow("too large") << QByteArray(R"({"backend":"memory","saved":{"mode":")") + QByteArray(70000, 'a') + QByteArray(R"("},"ours":{"mode":"manual"}})");
    }

    void anUnreadableJournalIsKeptAsideAndNothingChanges()
    {
        QFETCH(QByteArray, journal);
        // The store holds our values, so a restore that believed the journal would show, for
        // example by "mode" going back to "auto".
        m_store->values = ours();
        // No apply() has run in this test, so the folder has to be made here.
        QVERIFY(QDir().mkpath(QFileInfo(journalPath()).absolutePath()));
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal);
        file.close();

        systemProxy().restore();
        QCOMPARE(m_store->values, ours()); // nothing guessed
        QVERIFY(!QFile::exists(journalPath()));
        // The end of the new name varies, hence the pattern. Exactly one such file is expected,
        // with its bytes unchanged.
        const QStringList aside = QFileInfo(journalPath()).absoluteDir().entryList({QStringLiteral("system-proxy.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(journalPath()).absoluteDir().filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), journal);
    }

    // The folder names hold characters that have a meaning to a shell, to the quoting in a desktop
    // entry, or to both. The last column tells whether install() has to refuse the path.
    void theLoginEntryStartsTheServiceFromAnyInstallPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("refused");
        QTest::addRow("space") << "Tarnwick VPN" << false;
        QTest::addRow("quotes") << R"(say "hi" it's)" << false;
        // The raw literal ends in a backslash, which puts it right before the slash that follows
        // the folder.
        QTest::addRow("backslash") << R"(a\b\)" << false;
        QTest::addRow("dollar") << "$HOME${x}" << false;
        QTest::addRow("backtick") << "`id`" << false;
        QTest::addRow("semicolon and ampersand") << "a;b&c" << false;
        QTest::addRow("tab") << "a\tb" << false;
        QTest::addRow("line break") << "a\nb" << false;
        QTest::addRow("carriage return") << "a\rb" << false;
        QTest::addRow("percent: GLib cannot find such a program") << "100%f" << true;
    }

    /** The entry as GLib reads it at login (gio launch): it runs exactly the installed service, or is never written. */
    void theLoginEntryStartsTheServiceFromAnyInstallPath()
    {
        QFETCH(QString, folder);
        QFETCH(bool, refused);
        const QString record = m_dir->filePath(QStringLiteral("ran"));
        const QString program = m_dir->filePath(folder + QStringLiteral("/tarnwick-tunneld"));
        QVERIFY(QDir().mkpath(QFileInfo(program).absolutePath()));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + QFile::encodeName(record) + "'\n");
        script.close();
        // A file that is not executable could not be launched.
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        const QString autostart = m_dir->filePath(QStringLiteral("autostart"));

        const auto installed = LoginRestoreEntry(program, autostart).install();
        if (refused) {
            QCOMPARE(installed.error(), "A desktop entry cannot start a program whose path contains \"%\": " + program);
            // Hidden entries count too, so a refusal may not leave even a temporary file behind.
            QVERIFY(QDir(autostart).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
            return;
        }
        QVERIFY2(installed.ok(), qPrintable(installed.error()));
        QProcess gio;
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entryPath()});
        QVERIFY(gio.waitForFinished(10000));
        QVERIFY2(gio.exitCode() == 0, gio.readAllStandardError().constData());
        QFile ran(record);
        QVERIFY(QTest::qWaitFor([&] { return ran.size() > 0; }, 10000)); // gio does not wait for the program
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // Compared as one text and not line by line, because in the "line break" row the path
        // itself contains a line break.
        QCOMPARE(QString::fromUtf8(ran.readAll()), program + QStringLiteral("\n--restore-system-proxy\n"));
    }

    void aJournalOfAStoreThisMachineLacksStays()
    {
        QVERIFY(systemProxy().apply(ports));
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the backend's name is changed. The second factory returns null for "elsewhere", so
        // there is nothing the values could be restored to.
        const QByteArray other = file.readAll().replace("\"memory\"", "\"elsewhere\"");
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(other);
        file.close();

        systemProxy().restore();
        // The journal is valid, so it is neither deleted nor set aside, and a later run that knows
        // its store can still use it.
        QVERIFY(QFile::exists(journalPath()));
        QCOMPARE(m_store->values.at("mode"), "manual");
    }
};

QTEST_GUILESS_MAIN(TestSystemProxy)
#include "tst_systemproxy.moc"

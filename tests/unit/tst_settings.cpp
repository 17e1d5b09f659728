/*
 * Runs SettingsStore on a real INI file in a temporary folder, with a secure store held in memory
 * beside it. Every test makes its own folder and secrets, so nothing carries over from one to the
 * next. Preferences are judged by reopening the file or looking at it on disk, the token by
 * looking into the secrets map. Preference writes are deferred to the event loop, so checks of the
 * file poll or wait first. The last test makes the folder refuse writes in four ways and expects
 * the values to hold in memory.
 */
#include "support/Await.h"
#include "support/MemorySecureStore.h"
#include "device/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// A new QSettings on the same prefs.ini for every call, so two stores built one after the other
// from one folder share only what was saved.
std::unique_ptr<QSettings> settingsIn(const QTemporaryDir &dir)
{
    return std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsAndRoundTripsThroughTheFile()
    {
        QTemporaryDir dir;
        MemorySecureStore secrets;
        {
            // The inner scope ends this store before the second one is built, which therefore
            // cannot answer from this one's members.
            SettingsStore store(settingsIn(dir), secrets);
            QCOMPARE(store.isFirstUse().value(), true);
            // A key that was never set is a successful read of nothing, unlike the failed reads
            // that ok() reports further down.
            QCOMPARE(store.perAddress().value(), std::nullopt);
            store.setFirstUse(false);
            store.setPerAddress(QStringLiteral(R"({"ip":"1.2.3.4","port":443})"));
            store.setSubConfig(QStringLiteral("{}"));
            // Written without waiting, on disk right after this turn of the event loop.
            QTRY_VERIFY(QFile(dir.filePath(QStringLiteral("prefs.ini"))).size() > 0);
        }
        SettingsStore reopened(settingsIn(dir), secrets);
        QCOMPARE(reopened.isFirstUse().value(), false);
        QCOMPARE(reopened.perAddress().value(), std::optional<QString>(R"({"ip":"1.2.3.4","port":443})"));
        QCOMPARE(reopened.subConfig().value(), std::optional<QString>("{}"));
        QCOMPARE(reopened.deviceUuid().value(), std::nullopt);
    }

    void anUnchangedValueIsNotWrittenAgain()
    {
        QTemporaryDir dir;
        MemorySecureStore secrets;
        SettingsStore store(settingsIn(dir), secrets);
        QFile file(dir.filePath(QStringLiteral("prefs.ini")));
        store.setDeviceUuid(QStringLiteral("uuid-1"));
        // The setter returns before the file exists. Polling turns the event loop, which is what
        // lets the write happen.
        QTRY_VERIFY(file.exists());

        // Every refresh of the subscription sets the same identifier: the disk is left alone.
        QVERIFY(file.remove());
        store.setDeviceUuid(QStringLiteral("uuid-1"));
        // Gives a deferred write the time to show itself. Without a turn of the event loop the
        // file would be absent even if a write were pending.
        QTest::qWait(50);
        QVERIFY(!file.exists());

        // The counterpart of the check above: the store still saves a value that differs, so the
        // file stayed away because the value was equal.
        store.setDeviceUuid(QStringLiteral("uuid-2"));
        QTRY_VERIFY(file.exists());
    }

    void aValueOfAnotherTypeIsAReadFailure()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("prefs.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "maybe" is not a boolean, and the unquoted comma makes QSettings read per_address as a
        // list of two texts instead of one. Both reads must fail rather than fall back to a
        // default.
        file.write("[General]\nisFirstUse=maybe\nper_address=a, b\n");
        file.close();
        MemorySecureStore secrets;
        SettingsStore store(settingsIn(dir), secrets);
        QVERIFY(!store.isFirstUse().ok());
        QVERIFY(!store.perAddress().ok());
    }

    void theTokenLivesOnlyInTheEncryptedStore()
    {
        QTemporaryDir dir;
        MemorySecureStore secrets;
        SettingsStore store(settingsIn(dir), secrets);
        // No token reads as an empty text, not as an error.
        QCOMPARE(await(store.token()), QString());
        QVERIFY(await(store.setToken(QStringLiteral("secret-token"))).ok());
        QCOMPARE(await(store.token()), QStringLiteral("secret-token"));
        QCOMPARE(await(store.token()), QStringLiteral("secret-token")); // reading it keeps it
        QCOMPARE(secrets.values.value(QStringLiteral("session_token")), QStringLiteral("secret-token"));

        // Nothing is awaited here. The next read must already be empty while the secure store is
        // still catching up, which is why the map is polled and the token is not.
        store.forgetToken();
        QCOMPARE(await(store.token()), QString()); // at once, before the store has it
        QTRY_COMPARE(secrets.values.value(QStringLiteral("session_token")), QString());
        // Passes when there is no preferences file at all, or when its bytes do not contain the
        // token.
        QVERIFY(!QFile(dir.filePath(QStringLiteral("prefs.ini"))).open(QIODevice::ReadOnly)
                || !QFile(dir.filePath(QStringLiteral("prefs.ini"))).readAll().contains("secret-token"));
    }

    void aPlainTokenFromAnOlderVersionIsMovedOnce()
    {
        QTemporaryDir dir;
        {
            // QSettings writes its changes at the latest when it is destroyed, so the scope puts
            // the plain token on disk before the store opens the file.
            QSettings old(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
            old.setValue(QStringLiteral("token"), QStringLiteral("old-token"));
        }
        MemorySecureStore secrets;
        {
            SettingsStore store(settingsIn(dir), secrets);
            // One read is enough: once this store is gone, the secure store holds the token and
            // the plain key has left the file.
            QCOMPARE(await(store.token()), QStringLiteral("old-token"));
        }
        QCOMPARE(secrets.values.value(QStringLiteral("session_token")), QStringLiteral("old-token"));
        QVERIFY(!QSettings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat).contains(QStringLiteral("token")));
        // With the plain key gone, this store can only get the token from the secure store.
        SettingsStore later(settingsIn(dir), secrets);
        QCOMPARE(await(later.token()), QStringLiteral("old-token"));
    }

    void anUnreadableSecureStoreReadsAsNoToken()
    {
        QTemporaryDir dir;
        MemorySecureStore secrets;
        secrets.broken = true;
        SettingsStore store(settingsIn(dir), secrets);
        QCOMPARE(await(store.token()), QString());
    }

    // The test compares these texts literally, and a text that is neither of the first two ends up
    // in the branch that mounts a file system.
    void anUnwritableFileKeepsValuesForTheRun_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addRow("folder without write permission") << "no permission";
        QTest::addRow("folder is a file") << "file in the way";
        QTest::addRow("read-only file system") << "read-only";
        QTest::addRow("full file system") << "full";
    }

    void anUnwritableFileKeepsValuesForTheRun()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("prefs"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/prefs.ini");
        // The condition below skips "no permission" for root and the two mounted cases for
        // everybody else, while "file in the way" runs for both.
        const bool root = geteuid() == 0;
        // Root writes through permissions; mounting a small file system needs root.
        if (fault == "no permission" ? root : (fault == "read-only" || fault == "full") && !root)
            QSKIP("not possible as this user");
        // What was saved before the fault must survive it.
        QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("isFirstUse"), true);

        // Holds a folder only after a mount has succeeded, so the clean-up unmounts just in that
        // case.
        std::optional<QString> mounted;
        if (fault == "no permission") {
            // Without write permission on the folder, files in it can be neither created nor
            // replaced, yet prefs.ini stays readable for the last check.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        } else if (fault == "file in the way") {
            // This takes the saved prefs.ini along, so the last check leaves this case out.
            QVERIFY(QDir(folder).removeRecursively());
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // The mount will hide what the folder holds, so the file is set aside and copied into
            // the new file system.
            const QString saved = dir.filePath(QStringLiteral("saved.ini"));
            QVERIFY(QFile::copy(path, saved));
            if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16k", "tmpfs", folder}) != 0)
                QSKIP("cannot mount a file system here");
            mounted = folder;
            QVERIFY(QFile::copy(saved, path));
            if (fault == "read-only") {
                // Only after the copy, which a read-only file system would have refused.
                QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", folder}), 0);
            } else {
                QFile filler(folder + QStringLiteral("/filler"));
                QVERIFY(filler.open(QIODevice::WriteOnly));
                // QFile buffers what it is given, so a lack of space may show only in flush(). The
                // 16k hold four blocks of 4096 bytes at most, so the loop ends soon.
                while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {}
            }
        }
        // Declared after dir and before store, so it runs once the store is gone and before the
        // temporary folder is deleted, which needs the mount gone and the permission back.
        const auto restore = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {*mounted});
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        MemorySecureStore secrets;
        SettingsStore store(std::make_unique<QSettings>(path, QSettings::IniFormat), secrets);
        // This is a requirement too: QTest fails a test when a message it was told to ignore never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not save the preferences to .* the values are kept for this run only$"));
        store.setFirstUse(false);
        store.setSubConfig(QString(64 * 1024, u'x')); // larger than the full file system could take
        // Lets the deferred save run and fail before the values are read back.
        QTest::qWait(10);
        QCOMPARE(store.isFirstUse().value(), false);
        QCOMPARE(store.subConfig().value()->size(), 64 * 1024);
        if (fault != "file in the way") { // read as bytes: QSettings would answer from its in-process cache
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // True is the value from before the failure. Finding false, or a shortened file, would
            // mean that the failed save had damaged what was there.
            QVERIFY(file.readAll().contains("isFirstUse=true"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

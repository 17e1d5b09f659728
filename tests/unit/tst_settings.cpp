#include "support/Await.h"
#include "support/MemorySecureStore.h"
#include "device/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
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
            SettingsStore store(settingsIn(dir), secrets);
            QCOMPARE(store.isFirstUse().value(), true);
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

    void aValueOfAnotherTypeIsAReadFailure()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("prefs.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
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
        QCOMPARE(await(store.token()), QString());
        QVERIFY(await(store.setToken(QStringLiteral("secret-token"))).ok());
        QCOMPARE(await(store.token()), QStringLiteral("secret-token"));
        QCOMPARE(await(store.token()), QStringLiteral("secret-token")); // reading it keeps it
        QCOMPARE(secrets.values.value(QStringLiteral("session_token")), QStringLiteral("secret-token"));

        store.forgetToken();
        QCOMPARE(await(store.token()), QString()); // at once, before the store has it
        QTRY_COMPARE(secrets.values.value(QStringLiteral("session_token")), QString());
        QVERIFY(!QFile(dir.filePath(QStringLiteral("prefs.ini"))).open(QIODevice::ReadOnly)
                || !QFile(dir.filePath(QStringLiteral("prefs.ini"))).readAll().contains("secret-token"));
    }

    void aPlainTokenFromAnOlderVersionIsMovedOnce()
    {
        QTemporaryDir dir;
        {
            QSettings old(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
            old.setValue(QStringLiteral("token"), QStringLiteral("old-token"));
        }
        MemorySecureStore secrets;
        {
            SettingsStore store(settingsIn(dir), secrets);
            QCOMPARE(await(store.token()), QStringLiteral("old-token"));
        }
        QCOMPARE(secrets.values.value(QStringLiteral("session_token")), QStringLiteral("old-token"));
        QVERIFY(!QSettings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat).contains(QStringLiteral("token")));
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

    void anUnwritableFileKeepsValuesForTheRun()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked/prefs.ini"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("locked"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
        MemorySecureStore secrets;
        SettingsStore store(std::make_unique<QSettings>(path, QSettings::IniFormat), secrets);
        store.setFirstUse(false);
        QTest::qWait(10);
        QCOMPARE(store.isFirstUse().value(), false);
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

/*
 * Tests how the device identifier is derived, stored and handed out, and how Windows product names
 * become device names. Most cases place a DeviceIdentifierManager between an in-memory store and a
 * fixed platform. The manager looks in the store under a digest of the product name; if nothing is
 * there, it derives an identifier and writes it. Its requests are asynchronous, so the tests await
 * each result before they look at the store. The last case uses the real keyring and needs one
 * that is running and unlocked.
 */
#include "support/Await.h"
#include "support/FixedDevicePlatform.h"
#include "support/MemorySecureStore.h"
#include "device/DeviceIdentifierManager.h"
#include "device/KeychainStore.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Four fixed letters and 32 lowercase hex digits, 36 characters in all. The anchors reject
// anything longer.
bool hasIdentifierForm(const QString &identifier)
{
    static const QRegularExpression form(QStringLiteral("^TRKW[0-9a-f]{32}$"));
    return form.match(identifier).hasMatch();
}

} // namespace

class TestDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsNamesItselfElevenFromBuild22000_data()
    {
        // The registry name goes on saying Windows 10 on Windows 11, so the build number decides,
        // with 22000 itself already counting as 11. An empty name stays empty whatever the build
        // is.
        QTest::addColumn<QString>("registryName");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("productName");
        QTest::addRow("Windows 11") << "Windows 10 Pro" << 22631 << "Windows 11 Pro";
        QTest::addRow("first Windows 11 build") << "Windows 10 Home" << 22000 << "Windows 11 Home";
        QTest::addRow("Windows 10") << "Windows 10 Pro" << 19045 << "Windows 10 Pro";
        QTest::addRow("absent name") << "" << 22631 << "";
    }
    void windowsNamesItselfElevenFromBuild22000()
    {
        QFETCH(QString, registryName);
        QFETCH(int, build);
        QFETCH(QString, productName);
        QCOMPARE(SystemDevicePlatform::windowsProductName(registryName, build), productName);
    }

    void deviceName_data()
    {
        // Empty and absent are different inputs: an empty name gives "Windows", an absent one
        // "Unknown Device". The optional keeps the two apart.
        QTest::addColumn<std::optional<QString>>("productName");
        QTest::addColumn<QString>("deviceName");
        QTest::addRow("named") << std::optional<QString>("Windows 11 Pro") << "Windows 11 Pro";
        QTest::addRow("empty") << std::optional<QString>("") << "Windows";
        QTest::addRow("contained in Unknown device") << std::optional<QString>("device") << "Windows";
        QTest::addRow("unreadable") << std::optional<QString>() << "Unknown Device";
    }
    void deviceName()
    {
        QFETCH(std::optional<QString>, productName);
        QFETCH(QString, deviceName);
        QCOMPARE(DeviceIdentifierManager::deviceNameFor(productName), deviceName);
    }

    void digestsFollowTheirStandards()
    {
        // RFC 4122 version 5, as published for the DNS name python.org.
        const QUuid dns(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
        QCOMPARE(DeviceIdentifierManager::uuidV5(dns, "python.org").toString(QUuid::WithoutBraces),
                 QStringLiteral("886313e1-3b8a-5372-9b90-0c9aee199e5d"));
        // The expected digests are written out to pin the derivation. If storageKey() gave another
        // result, identifiers already stored under the old key would no longer be found.
        QCOMPARE(DeviceIdentifierManager::storageKey(QStringLiteral("Windows 11 Pro")),
                 QStringLiteral("1e4b1de8f7925cbc0ed0ad7b055eafc9c3a872a7"));
        // The same product and machine id must give this very value in later versions too, or a
        // device that loses its store would come back under another identifier.
        QCOMPARE(DeviceIdentifierManager::identifierFor(QStringLiteral("Windows 11 Pro"), QStringLiteral("machine-1")),
                 QStringLiteral("TRKWfa6d03fd08235e97adaf97181b567bc3"));
    }

    void aStoredIdentifierIsGivenUnchanged()
    {
        MemorySecureStore store;
        FixedDevicePlatform platform;
        // The stored text is deliberately not in the usual form. Getting it back unchanged shows
        // that the manager neither checks nor replaces what it finds.
        store.values.insert(DeviceIdentifierManager::storageKey(*platform.product), QStringLiteral("TRKWstored"));
        DeviceIdentifierManager manager(store, platform);
        QCOMPARE(await(manager.deviceIdentifier()).value(), QStringLiteral("TRKWstored"));
        QCOMPARE(store.writes, 0);
    }

    void theMachineIdMakesTheIdentifierSurviveALostStore()
    {
        MemorySecureStore store;
        FixedDevicePlatform platform;
        DeviceIdentifierManager manager(store, platform);
        const QString first = await(manager.deviceIdentifier()).value();
        QVERIFY2(hasIdentifierForm(first), qPrintable(first));
        QCOMPARE(store.values.value(DeviceIdentifierManager::storageKey(*platform.product)), first);
        // With the store emptied, the second answer can only match the first if it is derived
        // again from the machine id.
        store.values.clear();
        QCOMPARE(await(manager.deviceIdentifier()).value(), first);
    }

    void withoutAMachineIdEveryFreshDerivationIsRandom()
    {
        MemorySecureStore store;
        FixedDevicePlatform platform;
        platform.machineId.clear();
        DeviceIdentifierManager manager(store, platform);
        const QString first = await(manager.deviceIdentifier()).value();
        // A different second value also shows that the manager keeps no finished answer in memory:
        // it asks the store each time.
        store.values.clear();
        const QString second = await(manager.deviceIdentifier()).value();
        QVERIFY(hasIdentifierForm(first) && hasIdentifierForm(second));
        QVERIFY(first != second);
        QCOMPARE(await(manager.deviceIdentifier()).value(), second); // stored once, then kept
    }

    void concurrentFirstRequestsShareOneDerivation()
    {
        MemorySecureStore store;
        // The delay keeps the first request unfinished while the second one arrives.
        store.latency = std::chrono::milliseconds(20);
        FixedDevicePlatform platform;
        platform.machineId.clear(); // separate derivations would draw different random values
        DeviceIdentifierManager manager(store, platform);
        // Both requests start before either is awaited. Awaiting the first one here would let it
        // finish, and the second would simply read the stored value.
        auto first = manager.deviceIdentifier();
        auto second = manager.deviceIdentifier();
        const QString a = await(std::move(first)).value();
        const QString b = await(std::move(second)).value();
        QCOMPARE(a, b);
        QCOMPARE(store.writes, 1);
    }

    void withoutAUsableStoreTheIdentifierFailsAndIsWrittenNowhere()
    {
        MemorySecureStore store;
        store.broken = true;
        FixedDevicePlatform platform;
        DeviceIdentifierManager manager(store, platform);
        const auto identifier = await(manager.deviceIdentifier());
        QVERIFY(!identifier.ok());
        // The store's own error reaches the caller. No identifier is handed out that could not be
        // kept.
        QCOMPARE(identifier.error(), QStringLiteral("store unavailable"));
        QVERIFY(store.values.isEmpty());
    }

    void theRealKeyringKeepsTheIdentifier()
    {
        KeychainStore store(QStringLiteral("Tarnwick VPN tests"));
        FixedDevicePlatform platform;
        // The process id makes the storage key belong to this run, so entries of other runs in the
        // same keyring do not get in the way.
        platform.product = QStringLiteral("Keyring Test %1").arg(QCoreApplication::applicationPid());
        const QString key = DeviceIdentifierManager::storageKey(*platform.product);
        DeviceIdentifierManager manager(store, platform);

        const auto first = await(manager.deviceIdentifier());
        QVERIFY2(first.ok(), qPrintable(first.error()));
        QVERIFY(hasIdentifierForm(first.value()));
        QCOMPARE(first.value().size(), 36);
        QCOMPARE(await(store.read(key)).value(), std::optional<QString>(first.value()));

        QVERIFY(await(store.remove(key)).ok());
        QCOMPARE(await(store.read(key)).value(), std::nullopt);
        // After the removal the identifier is derived again from the same machine id, and stored
        // again. That is why the entry has to be removed a second time below.
        QCOMPARE(await(manager.deviceIdentifier()).value(), first.value());
        QVERIFY(await(store.remove(key)).ok());
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"

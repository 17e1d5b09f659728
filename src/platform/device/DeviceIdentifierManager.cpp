/*
 * Gives the device an identifier that stays the same between calls, because the first one derived
 * is written to the secure store and later calls read it back. deviceIdentifier() joins concurrent
 * callers into one derive(), which looks under a key hashed from the product name and builds and
 * saves a new value only on a miss. A failed read or write comes back as a failure, so an
 * identifier that could not be stored is not given out.
 */
#include "DeviceIdentifierManager.h"

#include "DevicePlatform.h"
#include "SecureStore.h"
#include "Registry.h"

#include <QCryptographicHash>

namespace {
// The URL namespace of RFC 4122.
const QUuid urlNamespace(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"));
} // namespace

DeviceIdentifierManager::DeviceIdentifierManager(SecureStore &store, DevicePlatform &platform)
    : m_store(store), m_platform(platform)
{
}

DeviceIdentifierManager &DeviceIdentifierManager::initialize(Registry &registry, SecureStore &store, DevicePlatform &platform)
{
    // Once an instance exists, the store and platform passed here are ignored.
    if (!registry.has<DeviceIdentifierManager>())
        registry.add(std::make_unique<DeviceIdentifierManager>(store, platform));
    return registry.get<DeviceIdentifierManager>();
}

QString DeviceIdentifierManager::storageKey(const QString &fingerprint)
{
    const QByteArray input = QStringLiteral("TarnwickPrev:%1").arg(fingerprint).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
}

QUuid DeviceIdentifierManager::uuidV5(const QUuid &nameSpace, const QByteArray &name)
{
    // SHA-1 gives 20 bytes and a UUID holds 16, so the last four are dropped.
    QByteArray digest = QCryptographicHash::hash(nameSpace.toRfc4122() + name, QCryptographicHash::Sha1).left(16);
    // The high half of byte 6 becomes the version, 5 (0xAB turns into 0x5B), and the top two bits
    // of byte 8 the variant, binary 10 (0xFF turns into 0xBF).
    digest[6] = char((digest[6] & 0x0F) | 0x50);
    digest[8] = char((digest[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest);
}

QString DeviceIdentifierManager::identifierFor(const QString &fingerprint, const QString &machineId)
{
    // With no machine identifier the seed is random, so the result cannot be derived again: only
    // the stored copy keeps it stable.
    const QString seed = machineId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : machineId;
    return QStringLiteral("TRKW") + uuidV5(urlNamespace, (fingerprint + seed).toUtf8()).toString(QUuid::Id128);
}

QString DeviceIdentifierManager::deviceNameFor(const std::optional<QString> &productName)
{
    if (!productName)
        return QStringLiteral("Unknown Device");
    // The product name is looked for inside the literal, so an empty name also gives "Windows".
    if (QStringLiteral("Unknown device").contains(*productName))
        return QStringLiteral("Windows");
    return *productName;
}

QString DeviceIdentifierManager::fingerprint()
{
    // The fingerprint's one attribute is the product name.
    return m_platform.productName().value_or(QString());
}

QString DeviceIdentifierManager::deviceName()
{
    return deviceNameFor(m_platform.productName());
}

QCoro::Task<Outcome<QString>> DeviceIdentifierManager::deviceIdentifier()
{
    // Requests at start-up ask together; they share one read and, on a fresh machine, one derivation.
    co_return co_await m_derivation.join([this] { return derive(); });
}

QCoro::Task<Outcome<QString>> DeviceIdentifierManager::derive()
{
    using Result = Outcome<QString>;
    const QString print = fingerprint();
    // The key follows the product name: when that changes, the old entry is no longer found and a
    // new identifier is derived.
    const QString key = storageKey(print);
    const auto stored = co_await m_store.read(key);
    if (!stored.ok())
        co_return Result::failure(stored.error());
    // An empty stored text counts as absent.
    if (stored.value() && !stored.value()->isEmpty())
        co_return Result(*stored.value());

    const QString identifier = identifierFor(print, m_platform.uniqueDeviceId());
    const auto written = co_await m_store.write(key, identifier);
    if (!written.ok())
        co_return Result::failure(written.error());
    co_return Result(identifier);
}

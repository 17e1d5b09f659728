#pragma once

#include "InFlight.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

class DevicePlatform;
class Registry;
class SecureStore;

/**
 * @brief Derives the device identifier once, keeps it in the encrypted store and gives it on
 * every call ("TRKW" and 32 lower-case hexadecimal digits). Also names the device.
 *
 * The identifier is never kept in memory or written anywhere in the clear: every call reads
 * the encrypted store, and without a usable store it fails.
 */
class DeviceIdentifierManager
{
public:
    DeviceIdentifierManager(SecureStore &store, DevicePlatform &platform);

    /** Creates the process-wide instance in the registry unless it exists; gives it. */
    static DeviceIdentifierManager &initialize(Registry &registry, SecureStore &store, DevicePlatform &platform);

    QCoro::Task<Outcome<QString>> deviceIdentifier();
    /** The name sent at sign-in; never fails ("Unknown Device" at worst). */
    QString deviceName();

    /** The store key of the identifier for a fingerprint: SHA-1 of "TarnwickPrev:" + fingerprint. */
    static QString storageKey(const QString &fingerprint);
    /** RFC 4122 name-based UUID (version 5, SHA-1). */
    static QUuid uuidV5(const QUuid &nameSpace, const QByteArray &name);
    /** The identifier derived from a fingerprint and the machine's (or a random) identifier. */
    static QString identifierFor(const QString &fingerprint, const QString &machineId);
    static QString deviceNameFor(const std::optional<QString> &productName);

private:
    QCoro::Task<Outcome<QString>> derive();
    QString fingerprint();

    SecureStore &m_store;
    DevicePlatform &m_platform;
    InFlight<Outcome<QString>> m_derivation;
};

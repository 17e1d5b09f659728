/*
 * Reads the machine's product name and unique identifier. The name is read once and kept; the
 * identifier is asked for on each call.
 */
#include "DevicePlatform.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

QString SystemDevicePlatform::windowsProductName(const QString &registryProductName, int buildNumber)
{
    QString name = registryProductName;
    // Build 22631 turns "Windows 10 Pro" into "Windows 11 Pro"; build 19045 leaves it. A build
    // number that does not parse counts as 0 and changes nothing.
    if (buildNumber >= 22000)
        name.replace(QStringLiteral("10"), QStringLiteral("11"));
    return name;
}

std::optional<QString> SystemDevicePlatform::productName()
{
    // The outer optional tells whether the name was read yet.
    if (!m_productName) {
#ifdef Q_OS_WIN
        const QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                                 QSettings::NativeFormat);
        m_productName = windowsProductName(registry.value(QStringLiteral("ProductName")).toString(),
                                           registry.value(QStringLiteral("CurrentBuildNumber")).toString().toInt());
#else
        m_productName = QSysInfo::prettyProductName();
#endif
    }
    return *m_productName;
}

QString SystemDevicePlatform::uniqueDeviceId()
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

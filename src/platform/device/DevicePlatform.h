#pragma once

#include <QString>

#include <optional>

/** @brief The platform's device-information and unique-device-identifier services. */
class DevicePlatform
{
public:
    virtual ~DevicePlatform() = default;

    /** The system's product name (on Windows with the "10" → "11" rule), none when it cannot be read. */
    virtual std::optional<QString> productName() = 0;
    /** The machine's unique identifier ("getUDID"); empty when the platform cannot give one. */
    virtual QString uniqueDeviceId() = 0;
};

/** @brief The real services of the machine the client runs on; reads the machine once. */
class SystemDevicePlatform final : public DevicePlatform
{
public:
    std::optional<QString> productName() override;
    QString uniqueDeviceId() override;

    /** Windows names itself "Windows 10 …" in the registry also on Windows 11 (build 22000 on). */
    static QString windowsProductName(const QString &registryProductName, int buildNumber);

private:
    std::optional<std::optional<QString>> m_productName;
};

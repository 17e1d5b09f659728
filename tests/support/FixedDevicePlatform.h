#pragma once

#include "device/DevicePlatform.h"

/** @brief A machine whose product name and identifier are what the test sets. */
class FixedDevicePlatform final : public DevicePlatform
{
public:
    explicit FixedDevicePlatform(QString machineId = QStringLiteral("machine-1"),
                                 std::optional<QString> product = QStringLiteral("Test Machine"))
        : product(std::move(product)), machineId(std::move(machineId))
    {
    }

    std::optional<QString> productName() override { return product; }
    QString uniqueDeviceId() override { return machineId; }

    std::optional<QString> product;
    QString machineId; ///< empty: the platform gives no identifier
};

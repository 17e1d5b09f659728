#pragma once

#include "SecureStore.h"
#include "TaskScope.h"

/**
 * @brief `SecureStore` over the platform's credential store through QtKeychain (Windows
 * Credential Manager, macOS Keychain, the Secret Service on Linux). Never falls back to a
 * plain-text file.
 */
class KeychainStore final : public SecureStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("Tarnwick VPN"));

    QCoro::Task<Outcome<std::optional<QString>>> read(QString key) override;
    QCoro::Task<Outcome<void>> write(QString key, QString value) override;
    QCoro::Task<Outcome<void>> remove(QString key) override;

private:
    QString m_service;
    TaskScope m_tasks;
};

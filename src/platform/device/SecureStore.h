#pragma once

#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

/** @brief The encrypted key-value store of the current user. */
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    /** The stored text, none when the key is absent, or a failure of the store. */
    virtual QCoro::Task<Outcome<std::optional<QString>>> read(QString key) = 0;
    virtual QCoro::Task<Outcome<void>> write(QString key, QString value) = 0;
    virtual QCoro::Task<Outcome<void>> remove(QString key) = 0;
};

#pragma once

#include "Address.h"
#include "core/Outcome.h"

#include <QCoro/QCoroTask>
#include <QList>

class ApiClient;

/** @brief The service's server list. */
class ServerApi
{
public:
    explicit ServerApi(ApiClient &client);

    /** Every server in the service's order. The request is unsigned and has no body. */
    QCoro::Task<Outcome<QList<Address>>> getAll();

private:
    ApiClient &m_client;
};

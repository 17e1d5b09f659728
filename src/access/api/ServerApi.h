#pragma once

#include "Address.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QList>

class ApiClient;

/** @brief The service's server list. */
class ServerApi
{
public:
    /** A longer list is refused: each server costs a ping process and a row on the screen. */
    static constexpr qsizetype maxServers = 2000;

    explicit ServerApi(ApiClient &client);

    /** Every server in the service's order, at most `maxServers`. The request is unsigned and has no body. */
    QCoro::Task<Outcome<QList<Address>>> getAll();

private:
    ApiClient &m_client;
};

#pragma once

#include "AccountEndpoints.h"
#include "SubscriptionEndpoints.h"
#include "ServerTable.h"
#include "http/HttpMessage.h"

#include <QHash>

#include <functional>
#include <optional>

/**
 * @brief Turns each HTTP request into the service's answer: the nine POST endpoints under
 * "/v2/" with their envelope, and the site's pages.
 */
class ServiceRouter
{
public:
    ServiceRouter(QString requestSalt, AccountEndpoints &accounts, SubscriptionEndpoints &subscriptions, const ServerTable &servers);

    HttpResponse handle(const HttpRequest &request);

private:
    using Endpoint = std::function<ServiceAnswer(const SignedRequest &, const HttpRequest &)>;
    struct Route
    {
        SignedRequest::VersionRule versionRule;
        Endpoint endpoint;
    };

    HttpResponse answer(const HttpRequest &request, std::optional<int> &envelopeCode);

    QString m_requestSalt;
    const ServerTable &m_servers;
    QHash<QByteArray, Route> m_signedRoutes;
    QHash<QByteArray, QString> m_pages;  ///< path → page resource
};

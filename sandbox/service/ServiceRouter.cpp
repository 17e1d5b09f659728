/*
 * Maps a request's path to a static page, the unsigned server list or a signed endpoint, and logs
 * one line per request. handle wraps answer, which looks at the pages first, then rejects unknown
 * paths and wrong methods, and only then reads the body. For a signed path, SignedRequest::read
 * must succeed before the endpoint runs. The route table is filled once in the constructor and
 * holds references to the endpoint objects, which must outlive the router.
 */
#include "ServiceRouter.h"

#include <QFile>
#include <QTextStream>

namespace {
const QByteArray serverListPath = "/v2/Server/u2/all";

// HTTP requires a 405 response to name the permitted method in an Allow header.
HttpResponse wrongMethod(const QByteArray &allowed)
{
    HttpResponse response = HttpResponse::error(405, "Use " + allowed);
    response.extraHeaders.append({"Allow", allowed});
    return response;
}
} // namespace

ServiceRouter::ServiceRouter(QString requestSalt, AccountEndpoints &accounts, SubscriptionEndpoints &subscriptions,
                             const ServerTable &servers)
    : m_requestSalt(std::move(requestSalt)), m_servers(servers)
{
    using Rule = SignedRequest::VersionRule;
    // Adapts an endpoint method to the common Endpoint signature and feeds it the token header.
    // The lambda is generic, so it fits methods of different classes; target is captured by
    // reference, not copied.
    auto withToken = [](auto method, auto &target) {
        return [method, &target](const SignedRequest &signedRequest, const HttpRequest &request) {
            return (target.*method)(signedRequest, request.header("token"));
        };
    };
    auto withoutToken = [](auto method, auto &target) {
        return [method, &target](const SignedRequest &signedRequest, const HttpRequest &) { return (target.*method)(signedRequest); };
    };
    m_signedRoutes = {
        {"/v2/account/sendCode", {Rule::MustBeOne, [&accounts](const SignedRequest &signedRequest, const HttpRequest &request) {
             return accounts.sendCode(signedRequest, request.client.toString());
         }}},
        {"/v2/account/loginAndBind", {Rule::MustBeOne, [&accounts](const SignedRequest &signedRequest, const HttpRequest &request) {
             return accounts.loginAndBind(signedRequest, request.client.toString());
         }}},
        {"/v2/account/getUserProfile", {Rule::MustBeOne, withToken(&AccountEndpoints::getUserProfile, accounts)}},
        {"/v2/account/logout", {Rule::MustBeOne, withToken(&AccountEndpoints::logout, accounts)}},
        {"/v2/account/unBindDevice", {Rule::OneOrNull, withToken(&AccountEndpoints::unBindDevice, accounts)}},
        {"/v2/account/delete", {Rule::MustBeOne, withToken(&AccountEndpoints::deleteAccount, accounts)}},
        {"/v2/subscription/getSubInfo", {Rule::MustBeOne, withoutToken(&SubscriptionEndpoints::getSubInfo, subscriptions)}},
        {"/v2/subscription/getConfig", {Rule::MustBeOne, withoutToken(&SubscriptionEndpoints::getConfig, subscriptions)}},
    };
    m_pages = {
        {"/terms-of-service.html", QStringLiteral(":/sandbox/pages/terms-of-service.html")},
        {"/privacy-policy.html", QStringLiteral(":/sandbox/pages/privacy-policy.html")},
        {"/uk-streaming.html", QStringLiteral(":/sandbox/pages/uk-streaming.html")},
    };
}

HttpResponse ServiceRouter::handle(const HttpRequest &request)
{
    // Stays empty for pages and plain HTTP errors, so the log shows a code only when an envelope
    // was sent.
    std::optional<int> envelopeCode;
    const HttpResponse response = answer(request, envelopeCode);
    // Bodies and headers stay out of the log: they carry tokens and sign-in codes.
    QTextStream out(stdout);
    out << request.method << ' ' << request.path << " -> " << response.status;
    if (envelopeCode)
        out << " code " << *envelopeCode;
    out << Qt::endl;
    return response;
}

HttpResponse ServiceRouter::answer(const HttpRequest &request, std::optional<int> &envelopeCode)
{
    auto reply = [&envelopeCode](const ServiceAnswer &answer) {
        envelopeCode = answer.code;
        return HttpResponse::json(answer.toJson());
    };
    if (const auto page = m_pages.constFind(request.path); page != m_pages.cend()) {
        if (request.method != "GET")
            return wrongMethod("GET");
        QFile file(*page);
        return file.open(QIODevice::ReadOnly) ? HttpResponse::html(file.readAll()) : HttpResponse::error(500, "Page missing");
    }

    // The path is tested before the method: a GET to an unknown path gives 404, a GET to a known
    // endpoint 405.
    const bool known = request.path == serverListPath || m_signedRoutes.contains(request.path);
    if (!known)
        return HttpResponse::error(404, "No such endpoint");
    if (request.method != "POST")
        return wrongMethod("POST");

    // The server list takes no signature, so the request body is not looked at.
    if (request.path == serverListPath)
        return reply(ServiceAnswer::ok(m_servers.toJson()));

    // The lookup cannot miss: known was true and the list path has returned already.
    const Route &route = *m_signedRoutes.constFind(request.path);
    const auto signedRequest = SignedRequest::read(request.body, m_requestSalt, route.versionRule);
    if (const auto *refusal = std::get_if<ServiceAnswer>(&signedRequest))
        return reply(*refusal);
    return reply(route.endpoint(std::get<SignedRequest>(signedRequest), request));
}

#include "ApiClient.h"

#include "ApiRequest.h"
#include "ApiResponse.h"
#include "JsonReader.h"
#include "LogCategories.h"
#include "Md5.h"
#include "Profile.h"
#include "device/DeviceIdentifierManager.h"

#include <QSslCertificate>

namespace {

const HeaderList defaultHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};

/**
 * The TLS settings every request carries. With a CA of its own the client must list the system's
 * roots as well (setting any CA list ends their loading on demand), and parsing them takes a few
 * hundred milliseconds of processor: that runs on a thread of its own, beside the window's start,
 * and the first request waits for it.
 */
std::shared_future<QSslConfiguration> tlsTrusting(const QByteArray &extraCaPem)
{
    return std::async(std::launch::async, [extraCaPem] {
               QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
               tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
               if (extraCaPem.isEmpty())
                   return tls;
               const QList<QSslCertificate> extra = QSslCertificate::fromData(extraCaPem, QSsl::Pem);
               if (extra.isEmpty())
                   qCWarning(lcApi).noquote() << "The built-in trusted CA could not be read; only the system's roots are trusted";
               tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
               return tls;
           })
        .share();
}

QString kindName(PayloadKind kind)
{
    switch (kind) {
    case PayloadKind::Object: return QStringLiteral("an object");
    case PayloadKind::Array: return QStringLiteral("an array");
    case PayloadKind::Boolean: return QStringLiteral("a boolean");
    }
    return {};
}

bool isOfKind(const QJsonValue &value, PayloadKind kind)
{
    switch (kind) {
    case PayloadKind::Object: return value.isObject();
    case PayloadKind::Array: return value.isArray();
    case PayloadKind::Boolean: return value.isBool();
    }
    return false;
}

ApiResult checkedKind(const ApiResult &result, PayloadKind expected)
{
    const QJsonValue &payload = result.payload();
    if (payload.isUndefined() || payload.isNull())
        return ApiResult::decodingFailure(QStringLiteral("The service's answer carries no payload"));
    if (!isOfKind(payload, expected))
        return ApiResult::decodingFailure(QStringLiteral("The service's payload must be %1, not %2")
                                              .arg(kindName(expected), JsonReader::kindName(payload)));
    return result;
}

bool isSafeHeaderValue(const QString &value)
{
    return !value.contains(u'\r') && !value.contains(u'\n') && !value.contains(QChar(0));
}

} // namespace

ApiClient::Service ApiClient::Service::fromProfile(const Profile &profile)
{
    return Service{profile.serviceSite, profile.requestSalt, profile.trustedCaPem};
}

ApiClient::ApiClient(Service service, DeviceIdentifierManager &devices, SettingsStore &settings,
                     std::function<void()> onSignInRejected, QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_devices(devices),
      m_tls(tlsTrusting(m_service.trustedCaPem)),
      m_envelopeStage(std::move(onSignInRejected)),
      m_tokenStage(settings)
{
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::joinAddress(const QUrl &base, const QString &path)
{
    QString address = base.toString();
    while (address.endsWith(u'/'))
        address.chop(1);
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == u'/')
        ++start;
    return QUrl(address + u'/' + path.mid(start));
}

Outcome<bool> ApiClient::booleanPayload(const QJsonValue &payload)
{
    return payload.toBool();
}

Outcome<void> ApiClient::acknowledged(const QJsonValue &)
{
    return {};
}

QString ApiClient::computeChecksum(const QString &uid) const
{
    return md5Hex(md5Hex(uid) + m_service.requestSalt);
}

QString ApiClient::languageTag()
{
    return LanguageHeaderStage::languageTag();
}

QCoro::Task<Outcome<CommonParams>> ApiClient::buildCommonParams()
{
    const Outcome<QString> uid = co_await m_devices.deviceIdentifier();
    if (!uid)
        co_return Outcome<CommonParams>::failure(uid.error());
    co_return CommonParams{computeChecksum(uid.value()), uid.value(), languageTag(), 1};
}

QCoro::Task<ApiResult> ApiClient::post(QString path, EndpointHeaders headers, std::optional<OrderedJsonObject> body,
                                       PayloadKind expected)
{
    ApiRequest request{path, joinAddress(m_service.baseAddress, path), defaultHeaders, std::nullopt, std::nullopt};
    request.headers.merge(headers);
    if (body)
        request.body = body->toJson();

    // g++ 12 mishandles temporaries inside a co_await expression: start each task first.
    QCoro::Task<ApiResult> sending = send(std::move(request));
    const ApiResult result = co_await std::move(sending);
    if (!result.ok()) {
        qCWarning(lcApi).noquote() << "Request" << path << "failed:"
                             << (result.apiError() ? result.apiError()->description() : result.errorText());
        co_return result;
    }
    co_return checkedKind(result, expected);
}

QCoro::Task<ApiResult> ApiClient::send(ApiRequest request)
{
    // Outbound steps in stage order, on a fresh copy of the headers for every attempt
    // (RetryStage and EnvelopeStage have none).
    HeaderList headers = request.headers;
    m_languageStage.onRequest(headers);
    co_await m_tokenStage.onRequest(headers);

    HttpExchange exchange(m_network, m_limits);
    QCoro::Task<HttpAnswer> exchanging = exchange.post(networkRequest(request.url, headers), request.body);
    const HttpAnswer answer = co_await m_tasks(std::move(exchanging));

    std::optional<TransitFailure> failure = answer.failure;
    if (!failure) {
        const Outcome<QJsonValue> body = ApiResponse::decodeBody(answer.body);
        // An answer passes only EnvelopeStage; its refusals go straight to the caller.
        if (body)
            co_return m_envelopeStage.onAnswer(body.value());
        failure = TransitFailure{TransitFailure::Kind::Unusable, body.error()};
    }

    // Failure hooks in stage order. A re-send's result is final. EnvelopeStage makes an ApiError
    // of what is left, which LanguageHeaderStage and TokenHeaderStage pass on unchanged.
    if (const auto wait = m_retryStage.onFailure(request, *failure)) {
        qCInfo(lcApi).noquote() << "Re-sending" << request.path << "in" << wait->count() << "s after:" << failure->message;
        co_await m_tasks.sleep(*wait);
        QCoro::Task<ApiResult> resending = send(std::move(request));
        co_return co_await std::move(resending);
    }
    co_return m_envelopeStage.onFailure(*failure);
}

QNetworkRequest ApiClient::networkRequest(const QUrl &url, const HeaderList &headers) const
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers.entries()) {
        // A line break would split the header and let a stored value write headers of its own.
        if (!isSafeHeaderValue(value)) {
            qCWarning(lcApi).noquote() << "The header" << name << "holds a line break and is not sent";
            continue;
        }
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    // A redirect is an answer outside 200 to 299, not a place to send the token to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(m_tls.get());
    return request;
}

#pragma once

#include "ApiResult.h"
#include "CommonParams.h"
#include "EnvelopeStage.h"
#include "HeaderList.h"
#include "HttpExchange.h"
#include "LanguageHeaderStage.h"
#include "RetryStage.h"
#include "TokenHeaderStage.h"
#include "Outcome.h"
#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <future>
#include <optional>

class DeviceIdentifierManager;
class SettingsStore;
struct ApiRequest;
struct Profile;

/** @brief The JSON kind of payload an endpoint answers with. */
enum class PayloadKind {
    Object,  ///< a JSON object
    Array,   ///< a JSON array
    Boolean, ///< true or false
};

/**
 * @brief The one pipeline through which every request to the service goes.
 *
 * Signs requests (`buildCommonParams`), sends them with the language and token headers, unwraps
 * the answer envelope and re-sends what failed in transit. Every failure ends as an `ApiError`;
 * a payload of the wrong kind as the decoder's text. One instance per process, in the registry.
 *
 * Stages, in order: `RetryStage`, `LanguageHeaderStage`, `EnvelopeStage`, `TokenHeaderStage`.
 */
class ApiClient : public QObject
{
    Q_OBJECT

public:
    /** Where the service lives and how it is trusted and signed for. */
    struct Service
    {
        QUrl baseAddress;        ///< the service web site root
        QString requestSalt;     ///< mixed into every checksum
        QByteArray trustedCaPem; ///< trusted besides the system's roots, when not empty

        static Service fromProfile(const Profile &profile);
    };

    /**
     * `onSignInRejected` runs when the service answers with the code 401, before that request
     * fails. `devices` and `settings` must outlive the client.
     */
    ApiClient(Service service, DeviceIdentifierManager &devices, SettingsStore &settings,
              std::function<void()> onSignInRejected, QObject *parent = nullptr);
    ~ApiClient() override;

    /**
     * Sends a POST to `path` ("/v2/…") with the endpoint's headers and a JSON object body (none
     * sends no body), and gives the answer's payload when it is of the expected kind.
     */
    QCoro::Task<ApiResult> post(QString path, EndpointHeaders headers, std::optional<OrderedJsonObject> body,
                                PayloadKind expected);

    /**
     * `post`, then the payload read by `decode` (a record's `fromJson`): the service wrappers'
     * one step. The failure's text is the `ApiError` text or the decoder's.
     */
    template<typename T>
    QCoro::Task<Outcome<T>> postFor(QString path, EndpointHeaders headers, std::optional<OrderedJsonObject> body,
                                    PayloadKind expected, Outcome<T> (*decode)(const QJsonValue &))
    {
        // g++ 12 mishandles temporaries inside a co_await expression: start the task first.
        QCoro::Task<ApiResult> request = post(std::move(path), std::move(headers), std::move(body), expected);
        const ApiResult result = co_await std::move(request);
        co_return result.decoded(decode);
    }
    /**
     * `postFor` with a body that starts with fresh common fields (`buildCommonParams`); when they
     * cannot be made, nothing is sent and that is the failure.
     */
    template<typename T>
    QCoro::Task<Outcome<T>> postSigned(QString path, EndpointHeaders headers,
                                       std::function<OrderedJsonObject(const CommonParams &)> body, PayloadKind expected,
                                       Outcome<T> (*decode)(const QJsonValue &))
    {
        QCoro::Task<Outcome<CommonParams>> signing = buildCommonParams();
        const Outcome<CommonParams> common = co_await std::move(signing);
        if (!common.ok())
            co_return Outcome<T>::failure(common.error());
        QCoro::Task<Outcome<T>> request = postFor(std::move(path), std::move(headers), body(common.value()), expected, decode);
        co_return co_await std::move(request);
    }
    /** A boolean payload, handed on unchanged (the decoder for `postFor`). */
    static Outcome<bool> booleanPayload(const QJsonValue &payload);
    /** A payload that only says the request was done (the decoder for `postFor`). */
    static Outcome<void> acknowledged(const QJsonValue &payload);

    /** Fresh common fields: waits for the device identifier, then signs it. */
    QCoro::Task<Outcome<CommonParams>> buildCommonParams();
    /** md5Hex(md5Hex(uid) + request salt): 32 lower-case hexadecimal digits. */
    QString computeChecksum(const QString &uid) const;
    /** The language text of the moment, as sent in "language" and "Accept-Language". */
    static QString languageTag();

    /** The base address and the path joined by exactly one slash. */
    static QUrl joinAddress(const QUrl &base, const QString &path);

private:
    /** One attempt through the whole pipeline; a re-send is another call. */
    QCoro::Task<ApiResult> send(ApiRequest request);
    QNetworkRequest networkRequest(const QUrl &url, const HeaderList &headers) const;

    const Service m_service;
    DeviceIdentifierManager &m_devices;
    std::shared_future<QSslConfiguration> m_tls;
    HttpLimits m_limits;
    QNetworkAccessManager m_network;

    RetryStage m_retryStage;
    LanguageHeaderStage m_languageStage;
    EnvelopeStage m_envelopeStage;
    TokenHeaderStage m_tokenStage;
    TaskScope m_tasks;
};

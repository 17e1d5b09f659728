#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

/** @brief The service's answer envelope {"code","message","data"}. */
struct ServiceAnswer
{
    /** The envelope codes the sandbox gives; every one but `Ok` refuses the request. */
    enum Code {
        Ok = 0,
        SignInInvalid = 401,     ///< no token, or one that signs nobody in (the client signs out)
        Malformed = 1000,        ///< a field is missing, of the wrong type or too long
        ChecksumRefused = 1001,  ///< "checkSum" does not match the uid and the request salt
        InvalidEmail = 1002,
        WrongCode = 1003,        ///< a wrong sign-in code; more tries remain
        NoValidCode = 1004,      ///< no sign-in code pending: never sent, expired or tries used up
        TooManyRequests = 1005,  ///< too many codes asked for, or wrong codes tried, in a while; wait
        ServiceFault = 1500,     ///< the sandbox's own storage failed
    };

    int code = Ok;
    QString message;
    QJsonValue data;

    static ServiceAnswer ok(QJsonValue data) { return {Ok, QString(), std::move(data)}; }
    static ServiceAnswer refuse(Code code, QString message) { return {code, std::move(message), QJsonValue()}; }
    static ServiceAnswer fault() { return refuse(ServiceFault, QStringLiteral("The service failed; please try again later")); }

    /** The envelope as compact JSON; "data" only on success. */
    QByteArray toJson() const;
};

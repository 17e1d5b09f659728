#pragma once

#include <QString>
#include <QUrl>

/**
 * @brief The built-in service settings chosen when the client was built: where the service
 * lives, the request salt, the tunnel signing keys and the addresses the client hands out.
 */
struct Profile
{
    QString name;
    QUrl serviceSite;     ///< site root, ending in "/"
    QString requestSalt;  ///< 32 printable ASCII characters, mixed into every request checksum
    QString codeKey;      ///< 38 characters, binds server and device in the tunnel configuration
    QString signKey;      ///< 39 characters, signs the tunnel configuration's code and time
    QString supportMailbox;
    QUrl ukStreamingPage;
    QByteArray trustedCaPem; ///< extra CA the service's certificate may chain to (sandbox only)

    QUrl termsPage() const { return serviceSite.resolved(QUrl(QStringLiteral("terms-of-service.html"))); }
    QUrl privacyPage() const { return serviceSite.resolved(QUrl(QStringLiteral("privacy-policy.html"))); }

    /** The profile compiled into this program. */
    static const Profile &builtIn();
    /** Reads a profile from its JSON text; used for the built-in one and by the sandbox. */
    static Profile fromJson(const QByteArray &json);
};

/*
 * Fills the service settings from JSON text and keeps one shared copy made from the program's
 * embedded resources. Parsing reports no errors: whatever cannot be read ends up as an empty
 * field.
 */
#include "Profile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

Profile Profile::fromJson(const QByteArray &json)
{
    // Malformed JSON or a root that is no object gives an empty object, and a missing or non-text
    // value gives an empty string.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    Profile profile;
    profile.name = object.value(QStringLiteral("name")).toString();
    profile.serviceSite = QUrl(object.value(QStringLiteral("serviceSite")).toString());
    profile.requestSalt = object.value(QStringLiteral("requestSalt")).toString();
    profile.codeKey = object.value(QStringLiteral("codeKey")).toString();
    profile.signKey = object.value(QStringLiteral("signKey")).toString();
    profile.supportMailbox = object.value(QStringLiteral("supportMailbox")).toString();
    profile.ukStreamingPage = QUrl(object.value(QStringLiteral("ukStreamingPage")).toString());
    return profile;
}

// Built on the first call, which the function-local static makes thread-safe, then shared.
const Profile &Profile::builtIn()
{
    // The build checked the file's form; the resource is always there.
    static const Profile profile = [] {
        Profile p = fromJson(readResource(QStringLiteral(":/tarnwick/profile.json")));
        // Kept outside the JSON as its own resource, so fromJson leaves this field empty.
        p.trustedCaPem = readResource(QStringLiteral(":/tarnwick/trusted-ca.pem"));
        return p;
    }();
    return profile;
}

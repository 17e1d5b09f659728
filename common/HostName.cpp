/*
 * Judges a host by its text alone, without a name lookup. A colon means it must parse as an IPv6
 * literal; other text, dotted IPv4 included, needs only the permitted characters.
 */
#include "HostName.h"

#include <QHostAddress>

namespace {

constexpr qsizetype maxHostLength = 253;

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

bool isIpv6Literal(const QString &host)
{
    // Only the plain form: no scope ("%eth0"), no brackets.
    for (const QChar c : host) {
        // Tested before parsing because QHostAddress also accepts a scope.
        if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.'))
            return false;
    }
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

bool isSafeHost(const QString &host)
{
    if (host.isEmpty() || host.size() > maxHostLength)
        return false;
    if (host.contains(u':'))
        return isIpv6Literal(host);
    // A tool could read a leading hyphen as an option.
    return !host.startsWith(u'-') && std::all_of(host.begin(), host.end(), isNameCharacter);
}

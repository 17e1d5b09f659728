#pragma once

#include "Outcome.h"

#include <QString>

/**
 * @brief The configuration text handed to the tunnel service with "start": the local proxy
 * ports, the server, the device, and three values that bind them together (code over server
 * and device, time, and a signature over code and time).
 *
 * The text is nine "name: value" lines in a fixed order; the service reads it strictly.
 */
struct TunnelConfig
{
    QString socksPort = QStringLiteral("10801");
    QString httpPort = QStringLiteral("10808");
    QString remoteIp;
    QString remotePort;
    QString deviceId;
    QString code;
    qint64 time = 0;
    QString sign;
    bool smartProxy = false;

    /** The two signing keys, shared with the relays that check the configuration. */
    struct Keys
    {
        QString codeKey;
        QString signKey;
    };

    /** A configuration for one start, signed now (time from `Clock`). */
    static TunnelConfig signedFor(const QString &remoteIp, int remotePort, const QString &deviceId, const Keys &keys);
    /** The same with the keys of the built-in profile. */
    static TunnelConfig signedFor(const QString &remoteIp, int remotePort, const QString &deviceId);

    static QString codeFor(const QString &remoteIp, const QString &remotePort, const QString &deviceId, const QString &codeKey);
    static QString signFor(const QString &code, qint64 time, const QString &signKey);

    /** The nine lines, each ending in one line feed. */
    QString toText() const;

    /**
     * Reads a text as the service accepts it: exactly the nine fields in their order, checked
     * ports, host, device identifier and digests; anything else is refused with the reason.
     */
    static Outcome<TunnelConfig> fromText(const QString &text);

    /** Longest text the reader looks at; a real one is about 250 characters. */
    static constexpr qsizetype maxTextLength = 1024;
};

#pragma once

#include <QString>

#include <vector>

/**
 * @brief Blanks secrets out of a text before it leaves the client: first every value it was
 * given (the token, the device identifiers, the e-mail address, the configuration's code and
 * sign…) wherever it stands, as written or percent-encoded, each by its marker such as
 * "[token]"; then whatever has the shape of a secret: e-mail addresses, runs of 16 or more
 * hexadecimal digits, and base64 runs of 24 or more characters that mix digits with both cases.
 */
class SecretScrubber
{
public:
    /** Values shorter than `minSecretLength` are not taken: blanking them would blank common words. */
    void add(const QString &secret, const QString &marker);
    QString scrub(QString text) const;

    static constexpr qsizetype minSecretLength = 6;

private:
    struct Secret
    {
        QString value;
        QString marker;
    };
    std::vector<Secret> m_secrets; ///< longest first, so a secret inside another goes with it
};

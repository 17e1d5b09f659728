/*
 * Opens the service's pages and composes the feedback mail, handing both to the system through
 * `UrlOpener`. The methods for QML wrap the plain coroutines. `sendFeedback` gets its address from
 * `feedbackMailAddress`, which puts a report in as given, without scrubbing it.
 */
#include "Links.h"

#include "Profile.h"
#include "device/DeviceIdentifierManager.h"
#include "i18n/Translations.h"
#include "links/UrlOpener.h"

// The profile, opener, translations and devices are kept as references and must outlive this
// object and its running coroutines.
Links::Links(const Profile &profile, UrlOpener &opener, Translations &translations, DeviceIdentifierManager &devices,
             NoticeShower showNotice, QString version, QObject *parent)
    : QObject(parent),
      m_profile(profile),
      m_opener(opener),
      m_translations(translations),
      m_devices(devices),
      m_showNotice(std::move(showNotice)),
      m_version(std::move(version))
{
}

QString Links::encodeComponent(const QString &text)
{
    // The second argument lists characters to leave alone besides those Qt never encodes: "a b&c"
    // becomes "a%20b%26c", so a text cannot end its own query field.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QCoro::Task<> Links::openPage(QUrl page)
{
    // A page nobody can open, or a failed open, shows nothing.
    if (co_await m_opener.canOpen(page))
        co_await m_opener.open(page, UrlOpener::Mode::ExternalApplication);
}

QCoro::QmlTask Links::openTermsPage()
{
    return openPage(m_profile.termsPage());
}

QCoro::QmlTask Links::openPrivacyPage()
{
    return openPage(m_profile.privacyPage());
}

void Links::openPrivacyPageWithoutAsking()
{
    m_opener.open(m_profile.privacyPage(), UrlOpener::Mode::ExternalApplication);
}

QCoro::Task<QUrl> Links::feedbackMailAddress(std::optional<DiagnosticsReport> report)
{
    // Without an identifier the mail is still prepared, with that place left empty.
    const auto identifier = co_await m_devices.deviceIdentifier();
    const QString subject = encodeComponent(m_translations.translate(QStringLiteral("feedback_subject")));
    QString body = m_translations.translateWith(
        QStringLiteral("feedback_body"),
        {{QStringLiteral("deviceId"), identifier.value_or(QString())}, {QStringLiteral("version"), m_version}});
    if (report) {
        // Room below the request for the user's own words.
        const QString above = body + QStringLiteral("\n\n\n");
        // Measured after encoding, where a space or line feed counts as three characters, and with
        // the text above included. If that text and the facts already exceed the limit, all log
        // lines go and the body stays longer.
        const auto fits = [&above](const QString &text) { return encodeComponent(above + text).size() <= maxEncodedBody; };
        body = above + report->fittedTo(fits).toText();
    }
    // All three values go into a single `arg` call, which does not search inserted text again; in
    // chained calls the "%20" of an encoded subject would be taken for a place marker.
    co_return QUrl(QStringLiteral("mailto:%1?subject=%2&body=%3").arg(m_profile.supportMailbox, subject, encodeComponent(body)),
                   QUrl::StrictMode);
}

QCoro::Task<> Links::sendFeedback(std::optional<DiagnosticsReport> report)
{
    auto addressing = feedbackMailAddress(std::move(report));
    const QUrl mail = co_await addressing;
    // The notice covers only the case where nothing can open the mail; the outcome of `open`
    // itself is not looked at.
    if (co_await m_opener.canOpen(mail))
        co_await m_opener.open(mail, UrlOpener::Mode::PlatformDefault);
    else
        m_showNotice(m_translations.translate(QStringLiteral("feedback_open_email_failed")));
}

QCoro::QmlTask Links::sendFeedbackMail()
{
    return sendFeedback();
}

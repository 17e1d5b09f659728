#pragma once

#include "diagnostics/DiagnosticsReport.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class DeviceIdentifierManager;
class Translations;
class UrlOpener;
struct Profile;

/**
 * @brief The addresses the client hands to the system: the service's terms and privacy pages
 * and a prepared feedback mail to the support mailbox.
 */
class Links : public QObject
{
    Q_OBJECT

public:
    /** Shows the user a failure that has no screen of its own; the interface decides how. */
    using NoticeShower = std::function<void(const QString &text)>;

    Links(const Profile &profile, UrlOpener &opener, Translations &translations, DeviceIdentifierManager &devices,
          NoticeShower showNotice, QString version, QObject *parent = nullptr);

    Q_INVOKABLE QCoro::QmlTask openTermsPage();
    Q_INVOKABLE QCoro::QmlTask openPrivacyPage();
    /** The consent dialog's link: opens without asking first and without waiting. */
    Q_INVOKABLE void openPrivacyPageWithoutAsking();
    Q_INVOKABLE QCoro::QmlTask sendFeedbackMail();

    /**
     * The "mailto:" address of the feedback mail; a report goes below the body's text, its
     * oldest log lines left out as needed to keep the encoded body within `maxEncodedBody`.
     */
    QCoro::Task<QUrl> feedbackMailAddress(std::optional<DiagnosticsReport> report = std::nullopt);
    /** Percent-encodes as a URI component: everything but letters, digits and - _ . ! ~ * ' ( ). */
    static QString encodeComponent(const QString &text);

    QCoro::Task<> openPage(QUrl page);
    QCoro::Task<> sendFeedback(std::optional<DiagnosticsReport> report = std::nullopt);

    /** Mail programs and the systems between them cut long "mailto:" addresses; this keeps well below. */
    static constexpr qsizetype maxEncodedBody = 1800;

private:
    const Profile &m_profile;
    UrlOpener &m_opener;
    Translations &m_translations;
    DeviceIdentifierManager &m_devices;
    NoticeShower m_showNotice;
    QString m_version;
};

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>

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

    /** The "mailto:" address of the feedback mail. */
    QCoro::Task<QUrl> feedbackMailAddress();
    /** Percent-encodes as a URI component: everything but letters, digits and - _ . ! ~ * ' ( ). */
    static QString encodeComponent(const QString &text);

    QCoro::Task<> openPage(QUrl page);
    QCoro::Task<> sendFeedback();

private:
    const Profile &m_profile;
    UrlOpener &m_opener;
    Translations &m_translations;
    DeviceIdentifierManager &m_devices;
    NoticeShower m_showNotice;
    QString m_version;
};

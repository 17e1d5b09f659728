#pragma once

#include "api/BoundDevice.h"
#include "api/SubscriptionApi.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

class ApiClient;
class SettingsStore;
class Translations;

/**
 * @brief This device's subscription as the service reports it, with the seconds and the text
 * of the time left, kept current by a one-second countdown.
 */
class SubscriptionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY timeLeftTextChanged)

public:
    SubscriptionController(ApiClient &client, SettingsStore &settings, const Translations &translations,
                           QObject *parent = nullptr);

    /** Start-up step: the first refresh, not waited for. */
    void start();

    const std::optional<BoundDevice> &subscription() const { return m_subscription; }
    qint64 secondsLeft() const { return m_secondsLeft; }
    QString timeLeftText() const { return m_timeLeftText; }
    bool countdownRunning() const { return m_countdown.isActive(); }

    /** Fetches the record and publishes it; a failure changes nothing. */
    QCoro::Task<Outcome<BoundDevice>> refreshSubscription();
    /** Fetches the feature configuration and stores it under "sub_config"; failures are silent. */
    QCoro::Task<> fetchSubConfig();

    /** Makes the record current: stores its device uuid and restarts the countdown. */
    void publish(const BoundDevice &record);

    /** "{day} day {hour}:{minute}:{second}" or "{hour}:{minute}:{second}" filled for the time left. */
    static QString timeLeftTextFor(qint64 leftMs, const Translations &translations);

Q_SIGNALS:
    void secondsLeftChanged();
    void timeLeftTextChanged();

private:
    void restartCountdown();
    void tick();

    SettingsStore &m_settings;
    const Translations &m_translations;
    SubscriptionApi m_api;
    std::optional<BoundDevice> m_subscription;
    qint64 m_secondsLeft = 0;
    QString m_timeLeftText;
    QTimer m_countdown;
};

/*
 * Fetches this device's subscription record and counts its time down. `refreshSubscription` hands
 * a good record to `publish`, which keeps it and restarts the countdown. `tick` works out the
 * seconds and the text anew from the expiry time and the clock, so a late timeout causes no drift.
 * The timer stops at zero and runs again only when a published record has time left.
 */
#include "SubscriptionController.h"

#include "api/ApiClient.h"
#include "Delays.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"

using namespace std::chrono_literals;

namespace {
constexpr qint64 dayMs = 86'400'000;
constexpr qint64 hourMs = 3'600'000;
constexpr qint64 minuteMs = 60'000;

// Pads to at least two digits and cuts nothing off: 7 gives "07", 123 stays "123".
QString twoDigits(qint64 number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}
} // namespace

SubscriptionController::SubscriptionController(ApiClient &client, SettingsStore &settings,
                                               const Translations &translations, QObject *parent)
    : QObject(parent), m_settings(settings), m_translations(translations), m_api(client)
{
    connect(&m_countdown, &QTimer::timeout, this, &SubscriptionController::tick);
}

void SubscriptionController::start()
{
    refreshSubscription();
}

QCoro::Task<Outcome<BoundDevice>> SubscriptionController::refreshSubscription()
{
    using Result = Outcome<BoundDevice>;
    auto request = m_api.getSubInfo();
    auto record = co_await request;
    if (!record.ok())
        co_return Result::failure(QStringLiteral("device_info_network_error: ") + record.error());
    publish(record.value());
    co_return record;
}

void SubscriptionController::publish(const BoundDevice &record)
{
    m_subscription = record;
    // A record without a uuid leaves the stored one as it is.
    if (record.deviceUuid && !record.deviceUuid->isEmpty())
        m_settings.setDeviceUuid(*record.deviceUuid);
    restartCountdown();
}

QCoro::Task<> SubscriptionController::fetchSubConfig()
{
    auto request = m_api.getConfig();
    const auto config = co_await request;
    if (config.ok())
        m_settings.setSubConfig(config.value().toJson().toJson());
}

void SubscriptionController::restartCountdown()
{
    m_countdown.stop();
    if (!m_subscription)
        return;
    // The first tick runs at once, so the values are right before the first timeout. It also sets
    // `m_secondsLeft`, which decides whether the timer starts at all.
    tick();
    if (m_secondsLeft > 0)
        m_countdown.start(Delays::scaled(1000ms));
}

void SubscriptionController::tick()
{
    // The record is there whenever this runs: `restartCountdown` returns early without one, and
    // the timer is started only after that check.
    const qint64 left = m_subscription->expiryTime - Clock::nowMs();
    // Whole seconds, rounded down: 1,999 ms give 1, while 999 ms give 0 and so end the countdown.
    // An expiry in the past gives 0 too, never a negative number.
    const qint64 seconds = left < 1 ? 0 : left / 1000;
    if (seconds != m_secondsLeft) {
        m_secondsLeft = seconds;
        Q_EMIT secondsLeftChanged();
    }
    const QString text = timeLeftTextFor(std::max<qint64>(left, 0), m_translations);
    if (text != m_timeLeftText) {
        m_timeLeftText = text;
        Q_EMIT timeLeftTextChanged();
    }
    if (m_secondsLeft == 0)
        m_countdown.stop();
}

QString SubscriptionController::timeLeftTextFor(qint64 leftMs, const Translations &translations)
{
    // From exactly one day up the day pattern is used. For 90,061,000 ms the values are day 01,
    // hour 01, minute 01 and second 01, each taken from what the larger unit leaves over.
    QString text = translations.translate(leftMs < dayMs ? QStringLiteral("main_time_left_hour") : QStringLiteral("main_time_left_day"));
    text.replace(QStringLiteral("{day}"), twoDigits(leftMs / dayMs));
    text.replace(QStringLiteral("{hour}"), twoDigits(leftMs % dayMs / hourMs));
    text.replace(QStringLiteral("{minute}"), twoDigits(leftMs % dayMs % hourMs / minuteMs));
    text.replace(QStringLiteral("{second}"), twoDigits(leftMs % minuteMs / 1000));
    return text;
}

/*
 * Turns the meter's history into texts and graph points at each read, keeping nothing but the
 * watching flag. The meter, the connection state and the language all feed one `changed` signal,
 * upon which QML reads the figures again. Rates, totals and the graph's scale share `byteSize()`,
 * so they are written alike.
 */
#include "TrafficScreenLogic.h"

#include "Registry.h"
#include "connection/ConnectionController.h"
#include "connection/ConnectSwitch.h"
#include "connection/TrafficMeter.h"
#include "i18n/Translations.h"

#include <QDateTime>

#include <algorithm>
#include <array>

TrafficScreenLogic::TrafficScreenLogic(QObject *parent)
    : QObject(parent),
      m_meter(Registry::instance().get<TrafficMeter>()),
      m_switch(Registry::instance().get<ConnectSwitch>()),
      m_connection(Registry::instance().get<ConnectionController>()),
      m_translations(Registry::instance().get<Translations>())
{
    connect(&m_meter, &TrafficMeter::changed, this, &TrafficScreenLogic::changed);
    connect(&m_switch, &ConnectSwitch::stateChanged, this, &TrafficScreenLogic::changed);
    // A new language alters the digits and units' layout as well as the words, even when no new
    // counts arrive.
    connect(&m_translations, &Translations::localeChanged, this, &TrafficScreenLogic::changed);
}

TrafficScreenLogic::~TrafficScreenLogic() = default; // the meter stops counting this view once it is destroyed

void TrafficScreenLogic::setWatching(bool watching)
{
    // Repeated values stop here, so the meter is told only of real changes. The flag starts false:
    // a first `setWatching(false)` does nothing.
    if (watching == m_watching)
        return;
    m_watching = watching;
    m_meter.watch(this, watching);
    Q_EMIT watchingChanged();
}

bool TrafficScreenLogic::shown() const
{
    // Counts alone are not enough: once disconnected the view hides, even if the history still
    // holds some.
    return m_switch.isConnected() && m_meter.history().counts().has_value();
}

QString TrafficScreenLogic::byteSize(double bytes, const QLocale &locale)
{
    static constexpr std::array units = {"B", "KB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    // Stops at the last unit, so larger amounts stay in TB and the index stays within the array.
    // For example, 1536 is divided once to 1.5 with unit 1, which gives "1.5 KB".
    while (bytes >= 1024 && unit + 1 < units.size()) {
        bytes /= 1024;
        ++unit;
    }
    // Whole bytes have no fraction, so the decimal is only for values below ten from KB upwards.
    const int decimals = unit > 0 && bytes < 10 ? 1 : 0;
    // At most four digits: a separator would only make "1,023" look like a thousand.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(bytes, 'f', decimals) + QChar(QChar::Nbsp) + QLatin1String(units[unit]);
}

QString TrafficScreenLogic::rate(double bytesPerSecond) const
{
    return byteSize(bytesPerSecond, m_translations.locale()) + QStringLiteral("/s");
}

QString TrafficScreenLogic::upRate() const
{
    return rate(m_meter.history().latest().up);
}

QString TrafficScreenLogic::downRate() const
{
    return rate(m_meter.history().latest().down);
}

QString TrafficScreenLogic::summary() const
{
    return m_translations.translateWith(QStringLiteral("traffic_summary"), {{QStringLiteral("up"), upRate()}, {QStringLiteral("down"), downRate()}});
}

QString TrafficScreenLogic::upTotal() const
{
    const auto &counts = m_meter.history().counts();
    // Without counts the total reads as zero bytes, not as an empty text.
    return byteSize(counts ? double(counts->up) : 0, m_translations.locale());
}

QString TrafficScreenLogic::downTotal() const
{
    const auto &counts = m_meter.history().counts();
    return byteSize(counts ? double(counts->down) : 0, m_translations.locale());
}

QString TrafficScreenLogic::since() const
{
    const auto &counts = m_meter.history().counts();
    // A zero start counts as unknown and gives an empty text, not a date in 1970.
    if (!counts || counts->since == 0)
        return {};
    const QDateTime began = QDateTime::fromMSecsSinceEpoch(counts->since);
    const QLocale &locale = m_translations.locale();
    // The time alone on the day it began; the date too for a tunnel that ran through midnight.
    return began.date() == QDate::currentDate() ? locale.toString(began.time(), QLocale::ShortFormat)
                                                : locale.toString(began, QLocale::ShortFormat);
}

QString TrafficScreenLogic::server() const
{
    return m_connection.tunnelServer().displayName();
}

QList<QPointF> TrafficScreenLogic::points(double (*direction)(double up, double down)) const
{
    const auto &rates = m_meter.history().rates();
    QList<QPointF> points;
    points.reserve(qsizetype(rates.size()));
    // The x value is the distance back from the newest rate, in seconds: rates taken at 10000 and
    // 12000 ms give 2 and 0. With no rates the loop never runs, so `back()` is not called on an
    // empty list.
    for (const auto &rate : rates)
        points.append({double(rates.back().at - rate.at) / 1000, direction(rate.up, rate.down)});
    return points;
}

QList<QPointF> TrafficScreenLogic::upPoints() const
{
    // A lambda without captures converts to the plain function pointer that `points()` takes.
    return points([](double up, double) { return up; });
}

QList<QPointF> TrafficScreenLogic::downPoints() const
{
    return points([](double, double down) { return down; });
}

double TrafficScreenLogic::scale() const
{
    // The floor keeps the graph's top above zero on an idle tunnel. Both directions share one
    // scale: rates of 300 up and 5000 down give 5000, which `scaleText()` writes as "4.9 KB/s".
    double highest = 1024;
    for (const auto &rate : m_meter.history().rates())
        highest = std::max({highest, rate.up, rate.down});
    return highest;
}

QString TrafficScreenLogic::scaleText() const
{
    return rate(scale());
}

#pragma once

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>

class ConnectionController;
class ConnectSwitch;
class TrafficMeter;
class Translations;

/**
 * @brief What the tunnel carries, for the main screen's line of rates and the traffic screen:
 * the rates and totals as the user's language writes them, the server, since when, and the
 * last minute of rates for the graph. While `watching` is false (the view cannot be seen),
 * this view asks nothing of the tunnel service.
 */
class TrafficScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool watching READ watching WRITE setWatching NOTIFY watchingChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString upRate READ upRate NOTIFY changed)
    Q_PROPERTY(QString downRate READ downRate NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString upTotal READ upTotal NOTIFY changed)
    Q_PROPERTY(QString downTotal READ downTotal NOTIFY changed)
    Q_PROPERTY(QString since READ since NOTIFY changed)
    Q_PROPERTY(QString server READ server NOTIFY changed)
    /** x: seconds before the latest rate (0 to 60), y: bytes per second; oldest first. */
    Q_PROPERTY(QList<QPointF> upPoints READ upPoints NOTIFY changed)
    Q_PROPERTY(QList<QPointF> downPoints READ downPoints NOTIFY changed)
    /** The graph's top, in bytes per second: the highest rate of the minute, at least 1 KB/s. */
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(QString scaleText READ scaleText NOTIFY changed)

public:
    explicit TrafficScreenLogic(QObject *parent = nullptr);
    ~TrafficScreenLogic() override;

    bool watching() const { return m_watching; }
    void setWatching(bool watching);
    /** Connected, and the service gave counts. */
    bool shown() const;
    QString upRate() const;
    QString downRate() const;
    QString summary() const;
    QString upTotal() const;
    QString downTotal() const;
    QString since() const;
    QString server() const;
    QList<QPointF> upPoints() const;
    QList<QPointF> downPoints() const;
    double scale() const;
    QString scaleText() const;

    /** "950 B", "1.5 KB", "12 MB", "3.2 GB": steps of 1024, one decimal below ten, in the locale's digits. */
    static QString byteSize(double bytes, const QLocale &locale);

Q_SIGNALS:
    void watchingChanged();
    void changed();

private:
    QString rate(double bytesPerSecond) const;
    QList<QPointF> points(double (*direction)(double up, double down)) const;

    TrafficMeter &m_meter;
    ConnectSwitch &m_switch;
    ConnectionController &m_connection;
    const Translations &m_translations;
    bool m_watching = false;
};

#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

/**
 * @brief A desktop notification service for tests: serves org.freedesktop.Notifications on a
 * bus of its own connection and records every message it is asked to show.
 */
class NotificationRecorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Message
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    /** Takes the service's name on the bus at `address`; false when the bus refused. */
    bool serve(const QString &address);
    const QList<Message> &messages() const { return m_messages; }
    /** What GetCapabilities answers from now on: "body", plus "body-markup" when `bodyMarkup`. */
    void setBodyMarkup(bool bodyMarkup) { m_bodyMarkup = bodyMarkup; }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities() const;
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) const;

private:
    QList<Message> m_messages;
    bool m_bodyMarkup = false;
};

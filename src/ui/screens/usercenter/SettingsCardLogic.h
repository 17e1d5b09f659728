#pragma once

#include <QObject>
#include <QQmlEngine>

class SettingsStore;

/**
 * @brief The user center's settings card: the tunnel's preferences as switches, read from and
 * written to the preference store, which the tray's items share; each takes effect at the next connect.
 */
class SettingsCardLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool systemProxy READ systemProxy WRITE setSystemProxy NOTIFY preferencesChanged)
    Q_PROPERTY(bool fullDevice READ fullDevice WRITE setFullDevice NOTIFY preferencesChanged)
    /** Means something only with `fullDevice`; the card offers it only then. */
    Q_PROPERTY(bool killSwitch READ killSwitch WRITE setKillSwitch NOTIFY preferencesChanged)

public:
    explicit SettingsCardLogic(QObject *parent = nullptr);

    bool systemProxy() const;
    void setSystemProxy(bool enabled);
    bool fullDevice() const;
    void setFullDevice(bool enabled);
    bool killSwitch() const;
    void setKillSwitch(bool enabled);

Q_SIGNALS:
    void preferencesChanged();

private:
    SettingsStore &m_settings;
};

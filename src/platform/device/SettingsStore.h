#pragma once

#include "InFlight.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSettings>

#include <memory>
#include <optional>

class SecureStore;

/**
 * @brief Everything the client keeps between runs.
 *
 * Plain preferences ("isFirstUse", "system_proxy", "full_device", "kill_switch", "connect_on_start", "per_address",
 * "device_uuid", "sub_config", "favourite_servers", "recent_servers") live in the
 * user's preference file: reads come from memory, a write changes memory at once and reaches
 * the disk a moment later without anyone waiting. The session token is a secret and lives in
 * the encrypted store; it is read once and then kept in memory.
 */
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    /** `settings` is the preference file; `secrets` the encrypted store, which must outlive this. */
    SettingsStore(std::unique_ptr<QSettings> settings, SecureStore &secrets);
    ~SettingsStore() override;

    /** The per-user preference file of the client. */
    static std::unique_ptr<QSettings> userSettings();

    /** "isFirstUse": true when absent; a failure when the stored value is no boolean. */
    Outcome<bool> isFirstUse() const;
    void setFirstUse(bool firstUse);

    /** "system_proxy": whether connecting points the desktop's proxy settings at the tunnel; true when absent. */
    Outcome<bool> systemProxyEnabled() const;
    void setSystemProxyEnabled(bool enabled);

    /** "full_device": whether the tunnel takes the whole device's traffic and DNS; false when absent. */
    Outcome<bool> fullDeviceEnabled() const;
    void setFullDeviceEnabled(bool enabled);

    /** "kill_switch": whether a full-device tunnel that drops leaves the internet blocked; true when absent. */
    Outcome<bool> killSwitchEnabled() const;
    void setKillSwitchEnabled(bool enabled);

    /** "connect_on_start": whether the client connects as soon as it starts; false when absent. */
    Outcome<bool> connectOnStart() const;
    void setConnectOnStart(bool enabled);

    /** "per_address": the saved selection's JSON text, none when nothing was saved. */
    Outcome<std::optional<QString>> perAddress() const;
    void setPerAddress(const QString &addressJson);

    Outcome<std::optional<QString>> deviceUuid() const;
    void setDeviceUuid(const QString &deviceUuid);

    Outcome<std::optional<QString>> subConfig() const;
    void setSubConfig(const QString &subConfigJson);

    /**
     * "favourite_servers": the servers the user starred, as the texts they were saved as; a
     * stored value that is no JSON array of texts reads as none, an entry that is no text is skipped.
     */
    QStringList favouriteServers() const;
    void setFavouriteServers(const QStringList &servers);
    /** "recent_servers": the servers connected to last, read as `favouriteServers` is. */
    QStringList recentServers() const;
    void setRecentServers(const QStringList &servers);

    /** The session token, the empty text when there is none or the store cannot be read. */
    QCoro::Task<QString> token();
    /** Stores the token; completes when the encrypted store has it. */
    QCoro::Task<Outcome<void>> setToken(QString token);
    /** Empties the token at once; the store follows in the background. */
    void forgetToken();

Q_SIGNALS:
    /** "system_proxy", "full_device" or "kill_switch" took a new value: every place that shows them follows. */
    void tunnelPreferencesChanged();

private:
    Outcome<bool> readFlag(const QString &key, bool absent) const;
    Outcome<std::optional<QString>> readText(const QString &key) const;
    QStringList readTextList(const QString &key) const;
    void writeTextList(const QString &key, const QStringList &texts);
    /** False when the key already held the value. */
    bool writeValue(const QString &key, const QVariant &value);
    void writeTunnelPreference(const QString &key, bool enabled);
    void schedulePersist();
    QCoro::Task<QString> loadToken();
    QCoro::Task<> storeTokenInBackground(QString token);

    std::unique_ptr<QSettings> m_settings;
    SecureStore &m_secrets;
    bool m_persistScheduled = false;
    std::optional<QString> m_token;
    InFlight<QString> m_tokenLoad;
};

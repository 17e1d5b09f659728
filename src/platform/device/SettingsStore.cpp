/*
 * Keeps the preferences in a QSettings object and the session token in the encrypted store. Typed
 * getters go through readFlag() or readText(), which tell an absent entry from one of the wrong
 * type; setters go through writeValue(), which skips unchanged values and leaves the flush to
 * schedulePersist(). The token is loaded on first request, shared by callers who ask together, and
 * then held in m_token, which wins over whatever a slower store operation brings back.
 */
#include "SettingsStore.h"

#include "SecureStore.h"
#include "LogCategories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {
// These are the names in the saved preferences: after renaming one, the value saved under the old
// name is no longer found.
const QString firstUseKey = QStringLiteral("isFirstUse");
const QString systemProxyKey = QStringLiteral("system_proxy");
const QString fullDeviceKey = QStringLiteral("full_device");
const QString killSwitchKey = QStringLiteral("kill_switch");
const QString connectOnStartKey = QStringLiteral("connect_on_start");
const QString plainTokenKey = QStringLiteral("token");
const QString perAddressKey = QStringLiteral("per_address");
const QString deviceUuidKey = QStringLiteral("device_uuid");
const QString subConfigKey = QStringLiteral("sub_config");
const QString favouriteServersKey = QStringLiteral("favourite_servers");
const QString recentServersKey = QStringLiteral("recent_servers");
// The token's key in the encrypted store.
const QString secureTokenKey = QStringLiteral("session_token");
} // namespace

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings, SecureStore &secrets)
    : m_settings(std::move(settings)), m_secrets(secrets)
{
}

SettingsStore::~SettingsStore()
{
    // A flush still waiting in schedulePersist() is dropped with this object, so the last writes
    // are saved here.
    m_settings->sync();
}

std::unique_ptr<QSettings> SettingsStore::userSettings()
{
    // The INI format keeps the preferences in a file on Windows too, where the native format would
    // use the registry.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Tarnwick"), QStringLiteral("TarnwickVPN"));
}

// An absent entry gives `absent`; an entry that is no boolean gives a failure, not the default, so
// the caller can tell the two apart.
Outcome<bool> SettingsStore::readFlag(const QString &key, bool absent) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return absent;
    // The preference file keeps booleans as the words true and false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A flag set in this run is still a bool, while one loaded from the file is a text. Just the
    // exact lower-case words pass: "True" or "1" is a failure.
    const QString word = value.toString();
    if (value.typeId() == QMetaType::QString && (word == u"true" || word == u"false"))
        return word == u"true";
    return Outcome<bool>::failure(QStringLiteral("\"%1\" is not a boolean").arg(key));
}

Outcome<bool> SettingsStore::isFirstUse() const
{
    // A profile with nothing saved yet counts as a first use.
    return readFlag(firstUseKey, true);
}

void SettingsStore::setFirstUse(bool firstUse)
{
    writeValue(firstUseKey, firstUse);
}

Outcome<bool> SettingsStore::systemProxyEnabled() const
{
    return readFlag(systemProxyKey, true);
}

void SettingsStore::setSystemProxyEnabled(bool enabled)
{
    writeTunnelPreference(systemProxyKey, enabled);
}

Outcome<bool> SettingsStore::fullDeviceEnabled() const
{
    return readFlag(fullDeviceKey, false);
}

void SettingsStore::setFullDeviceEnabled(bool enabled)
{
    writeTunnelPreference(fullDeviceKey, enabled);
}

Outcome<bool> SettingsStore::killSwitchEnabled() const
{
    return readFlag(killSwitchKey, true);
}

void SettingsStore::setKillSwitchEnabled(bool enabled)
{
    writeTunnelPreference(killSwitchKey, enabled);
}

// The signal goes out only when the saved entry changed. The comparison is with that entry, not
// with the default: with no kill_switch saved, setting it to true still writes and signals.
void SettingsStore::writeTunnelPreference(const QString &key, bool enabled)
{
    if (writeValue(key, enabled))
        Q_EMIT tunnelPreferencesChanged();
}

Outcome<bool> SettingsStore::connectOnStart() const
{
    return readFlag(connectOnStartKey, false);
}

void SettingsStore::setConnectOnStart(bool enabled)
{
    // Unlike the tunnel preferences, this one changes without a signal.
    writeValue(connectOnStartKey, enabled);
}

Outcome<std::optional<QString>> SettingsStore::readText(const QString &key) const
{
    using Result = Outcome<std::optional<QString>>;
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return Result(std::nullopt);
    // QSettings reads an unquoted INI value with commas as a list, so a file edited by hand can
    // end up here.
    if (value.typeId() != QMetaType::QString)
        return Result::failure(QStringLiteral("\"%1\" is not a text").arg(key));
    return Result(value.toString());
}

Outcome<std::optional<QString>> SettingsStore::perAddress() const { return readText(perAddressKey); }
void SettingsStore::setPerAddress(const QString &addressJson) { writeValue(perAddressKey, addressJson); }
Outcome<std::optional<QString>> SettingsStore::deviceUuid() const { return readText(deviceUuidKey); }
void SettingsStore::setDeviceUuid(const QString &deviceUuid) { writeValue(deviceUuidKey, deviceUuid); }
Outcome<std::optional<QString>> SettingsStore::subConfig() const { return readText(subConfigKey); }
void SettingsStore::setSubConfig(const QString &subConfigJson) { writeValue(subConfigKey, subConfigJson); }

QStringList SettingsStore::readTextList(const QString &key) const
{
    // A JSON array in one text: QSettings' own lists read back a single entry as a plain text.
    const auto saved = readText(key);
    // An absent entry and one of the wrong type both give an empty list; the failure is not passed
    // on.
    if (!saved.ok() || !saved.value())
        return {};
    QStringList texts;
    // A text that is not a JSON array gives an empty array, and entries that are not strings are
    // skipped: ["a",5,"b"] gives a and b.
    for (const QJsonValue &entry : QJsonDocument::fromJson(saved.value()->toUtf8()).array())
        if (entry.isString())
            texts << entry.toString();
    return texts;
}

void SettingsStore::writeTextList(const QString &key, const QStringList &texts)
{
    writeValue(key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact)));
}

QStringList SettingsStore::favouriteServers() const { return readTextList(favouriteServersKey); }
void SettingsStore::setFavouriteServers(const QStringList &servers) { writeTextList(favouriteServersKey, servers); }
QStringList SettingsStore::recentServers() const { return readTextList(recentServersKey); }
void SettingsStore::setRecentServers(const QStringList &servers) { writeTextList(recentServersKey, servers); }

// Returns whether the value was changed, which writeTunnelPreference() uses to decide on its
// signal.
bool SettingsStore::writeValue(const QString &key, const QVariant &value)
{
    // The same value again (each refresh of the subscription brings the same identifier) would
    // only cost a rewrite and a flush of the file.
    if (m_settings->value(key) == value)
        return false;
    m_settings->setValue(key, value);
    schedulePersist();
    return true;
}

void SettingsStore::schedulePersist()
{
    // Several writes in one turn of the event loop reach the disk together, right after it.
    if (m_persistScheduled)
        return;
    m_persistScheduled = true;
    // With no delay the timer fires once control is back in the event loop. The flag is cleared
    // before the flush, so a later write schedules a new one.
    QTimer::singleShot(0, this, [this] {
        m_persistScheduled = false;
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError)
            qCWarning(lcDevice).noquote() << "Could not save the preferences to" << m_settings->fileName()
                                 << "- the values are kept for this run only";
    });
}

QCoro::Task<QString> SettingsStore::token()
{
    // Explicit copies: g++ 12 moves from `co_return *member;`, which would empty the token.
    if (m_token)
        co_return QString(*m_token);
    // Callers who arrive before the token is known wait for the same load, so the move out of the
    // plain file is not run twice at once.
    co_return co_await m_tokenLoad.join([this] { return loadToken(); });
}

QCoro::Task<QString> SettingsStore::loadToken()
{
    // Earlier versions kept the token in the plain preference file: move it once.
    const auto plain = readText(plainTokenKey);
    if (plain.ok() && plain.value()) {
        const auto moved = co_await m_secrets.write(secureTokenKey, *plain.value());
        // The plain entry is removed only after the encrypted write succeeded; otherwise it stays,
        // and the token is not lost.
        if (moved.ok()) {
            m_settings->remove(plainTokenKey);
            schedulePersist();
        } else {
            qCWarning(lcDevice).noquote() << "Could not move the session token to the secure store:" << moved.error();
        }
        // setToken() or forgetToken() may have run during the write above; their newer value is
        // kept.
        if (!m_token)
            m_token = *plain.value();
        co_return QString(*m_token);
    }
    const auto stored = co_await m_secrets.read(secureTokenKey);
    // A store that cannot be read gives an empty token. It is held like a real one, so later calls
    // do not ask the store again.
    if (!stored.ok())
        qCWarning(lcDevice).noquote() << "Could not read the session token:" << stored.error();
    // A token set while the store was being read is newer than what the store held.
    if (!m_token)
        m_token = stored.ok() ? stored.value().value_or(QString()) : QString();
    co_return QString(*m_token);
}

QCoro::Task<Outcome<void>> SettingsStore::setToken(QString token)
{
    // Memory comes first: token() gives the new value at once, even if the write fails, and a load
    // still running finds it and does not replace it.
    m_token = token;
    co_return co_await m_secrets.write(secureTokenKey, token);
}

// Signs out without waiting for the store. The held token becomes empty rather than unset, so
// token() answers with it and does not load the old one again; the stored entry is overwritten
// with an empty text.
void SettingsStore::forgetToken()
{
    m_token = QString();
    storeTokenInBackground(QString());
}

// The token is taken by value because the coroutine can outlive the call that started it. Since
// forgetToken() does not await the result, a failed write is only logged.
QCoro::Task<> SettingsStore::storeTokenInBackground(QString token)
{
    const auto written = co_await m_secrets.write(secureTokenKey, token);
    if (!written.ok())
        qCWarning(lcDevice).noquote() << "Could not store the session token:" << written.error();
}

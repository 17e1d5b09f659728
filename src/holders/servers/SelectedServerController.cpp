/*
 * Holds the picked server in memory and mirrors it into the settings as JSON text. A pick updates
 * memory, tells listeners and then saves; a restore goes the other way and changes nothing unless
 * each parsing step succeeds.
 */
#include "SelectedServerController.h"

#include "LogCategories.h"
#include "device/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

SelectedServerController::SelectedServerController(SettingsStore &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

void SelectedServerController::selectServer(const Address &address)
{
    // Picking the very address already held changes nothing anyone sees, but it is saved again.
    if (&address != &m_selected) {
        // The test above compares object identity, not content: an equal address in another object
        // still counts as a new pick and is announced.
        m_selected = address;
        Q_EMIT selectedChanged();
    }
    m_settings.setPerAddress(m_selected.toJsonText());
}

bool SelectedServerController::takeFirstUse()
{
    // Read before the next line overwrites it, or the answer would be lost.
    const bool firstUse = m_settings.isFirstUse().value_or(true);
    m_settings.setFirstUse(false);
    return firstUse;
}

void SelectedServerController::restoreSelection()
{
    const auto fail = [](const QString &error) { qCWarning(lcServers).noquote() << "Error parsing server address: " + error; };
    const Outcome<std::optional<QString>> saved = m_settings.perAddress();
    if (!saved)
        return fail(saved.error());
    // Nothing saved yet is no error: the current selection stays and no signal goes out.
    if (!saved.value())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(saved.value()->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    Outcome<Address> address = Address::fromJson(value);
    if (!address)
        return fail(address.error());
    m_selected = std::move(address).value();
    Q_EMIT selectedChanged();
}

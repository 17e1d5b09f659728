#pragma once

#include "TaskScope.h"
#include "api/Address.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <array>
#include <chrono>
#include <optional>

class ConnectSwitch;
class SettingsStore;
class Translations;

/**
 * @brief Keeps the tunnel the user asked for: connects at start when the user wants that, and
 * after the computer wakes or its network changes brings back a tunnel that went away.
 *
 * Only a tunnel that was up and that the user did not stop is brought back, to the server it
 * was on: a few tries with growing pauses, quietly, then one word to the user either way
 * (`reconnected` or `gaveUp`). The user's own Disconnect always wins: it ends the tries at
 * once and nothing is brought back after it.
 */
class ConnectionKeeper : public QObject
{
    Q_OBJECT

public:
    /** What happened to the computer. */
    enum class Cause { Wake, NetworkChange };

    ConnectionKeeper(ConnectSwitch &connectSwitch, SettingsStore &settings, const Translations &translations, QObject *parent = nullptr);

    /** Connects the selection when the user asked to connect at start and no tunnel runs yet. */
    void connectAtStart();
    /** The computer woke or its network changed: checks the tunnel once things have settled. */
    void check(Cause cause);
    bool isBringingBack() const { return m_bringingBack; }

    /** Events come in bursts while a network settles: one check follows the last of them. */
    static constexpr std::chrono::milliseconds settlePause{2000};
    /** How long one try may take until the tunnel is up. */
    static constexpr std::chrono::milliseconds tryLimit{20000};
    /** The pauses between tries: one try more than pauses, then the keeper gives up. */
    static constexpr std::array<std::chrono::milliseconds, 4> pauses{std::chrono::milliseconds(1000), std::chrono::milliseconds(3000),
                                                                     std::chrono::milliseconds(10000), std::chrono::milliseconds(30000)};

Q_SIGNALS:
    /** The tunnel went away and is up again; `message` tells the user after what. */
    void reconnected(const QString &message);
    /** Every try failed and the tunnel stays down; `message` tells the user why. */
    void gaveUp(const QString &message);

private:
    QCoro::Task<> connectIfDown();
    QCoro::Task<> bringBack(Cause cause);
    bool superseded(quint64 generation) const { return generation != m_generation || !m_wanted; }

    ConnectSwitch &m_switch;
    SettingsStore &m_settings;
    const Translations &m_translations;
    /** The server of the tunnel the user wants up, from its connect until their Disconnect. */
    std::optional<Address> m_wanted;
    /** Counts the checks and the user's stops: a check that is no longer the latest ends. */
    quint64 m_generation = 0;
    bool m_bringingBack = false;
    TaskScope m_tasks;
};

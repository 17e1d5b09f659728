/*
 * Remembers the server of the last announced connect and restores the tunnel to it after a wake or
 * network change. A check waits for things to settle, reads the real status and starts its tries
 * only if the tunnel is down. Since the user can act during each wait, the coroutine asks
 * superseded() afterwards and ends if a stop or a newer check came in between.
 */
#include "ConnectionKeeper.h"

#include "LogCategories.h"
#include "connection/ConnectSwitch.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"

#include <QScopeGuard>

ConnectionKeeper::ConnectionKeeper(ConnectSwitch &connectSwitch, SettingsStore &settings, const Translations &translations, QObject *parent)
    : QObject(parent), m_switch(connectSwitch), m_settings(settings), m_translations(translations)
{
    // A bring-back does not emit connected, so the wanted server stays the same throughout the
    // tries.
    connect(&m_switch, &ConnectSwitch::connected, this, [this](const Address &server) { m_wanted = server; });
    connect(&m_switch, &ConnectSwitch::stopRequested, this, [this] {
        m_wanted.reset();
        // Ends a check that is still waiting, even if the user connects again and m_wanted is
        // filled before it wakes.
        ++m_generation;
    });
}

void ConnectionKeeper::connectAtStart()
{
    if (m_settings.connectOnStart().value_or(false))
        connectIfDown();
}

QCoro::Task<> ConnectionKeeper::connectIfDown()
{
    // The switch's own state is tested after this read as well, because the user may have pressed
    // connect while it ran.
    const auto status = co_await m_tasks(m_switch.readStatus());
    // A tunnel left running by the last session is kept as it is.
    if (status && status->status == VpnStatus::Disconnected && m_switch.state() == ConnectState::Disconnected)
        m_switch.press(ConnectState::Disconnected);
}

void ConnectionKeeper::check(Cause cause)
{
    // Tries under way go on: they already follow the newest network.
    if (m_wanted && !m_bringingBack)
        bringBack(cause);
}

QCoro::Task<> ConnectionKeeper::bringBack(Cause cause)
{
    // Until the tries begin, a newer check replaces this one: events at 0 s and 1.5 s lead to a
    // single status read at 3.5 s.
    const quint64 generation = ++m_generation;
    co_await m_tasks.sleep(settlePause);
    if (superseded(generation))
        co_return;
    const auto status = co_await m_tasks(m_switch.readStatus());
    if (superseded(generation) || !status || status->status != VpnStatus::Disconnected)
        co_return;

    qCInfo(lcTunnel) << "The tunnel went away" << (cause == Cause::Wake ? "during sleep" : "with the network") << "- bringing it back";
    m_bringingBack = true;
    // Clears the flag on every way out; left set, it would make check() ignore all later events.
    const auto tried = qScopeGuard([this] { m_bringingBack = false; });
    QString lastError;
    for (std::size_t attempt = 0;; ++attempt) {
        // m_wanted holds a server here, as superseded() was false after the last wait.
        const auto ended = co_await m_tasks(m_switch.bringBack(*m_wanted, tryLimit));
        using Kind = ConnectSwitch::BringBackEnd::Kind;
        if (ended.kind == Kind::Up) {
            Q_EMIT reconnected(m_translations.translate(cause == Cause::Wake ? QStringLiteral("notify_reconnected_after_wake")
                                                                               : QStringLiteral("notify_reconnected_after_network")));
            co_return;
        }
        if (ended.kind == Kind::Stopped || superseded(generation))
            co_return;
        // A try that timed out has no error text, so this also clears the error of an earlier try.
        lastError = ended.error;
        qCInfo(lcTunnel).noquote() << "Bringing the tunnel back failed:" << (lastError.isEmpty() ? QStringLiteral("no answer in time") : lastError);
        // With four pauses, attempts 0 to 4 make five tries, 1, 3, 10 and 30 s apart; leaving here
        // keeps pauses[4] from being read.
        if (attempt == pauses.size())
            break;
        co_await m_tasks.sleep(pauses[attempt]);
        if (superseded(generation))
            co_return;
    }
    // After giving up, further wakes or network changes start nothing until a connect is announced
    // again.
    m_wanted.reset();
    m_switch.refreshStatus();
    if (lastError.isEmpty())
        lastError = m_translations.translate(QStringLiteral("reconnect_no_answer"));
    Q_EMIT gaveUp(m_translations.translateWith(QStringLiteral("reconnect_failed"), {{QStringLiteral("error"), lastError}}));
}

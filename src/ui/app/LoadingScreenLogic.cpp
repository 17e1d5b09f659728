/*
 * Runs the loading page from its first frame to the main screen. pageShown() either asks for
 * consent or goes straight to startLoading(), which fires the background requests and starts the
 * timer whose ticks drive advance(). The hand-over depends on the ticks alone, so slow or failed
 * requests do not hold it up.
 */
#include "LoadingScreenLogic.h"

#include "account/AccountController.h"
#include "account/SubscriptionController.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "navigation/Navigator.h"
#include "servers/ServerController.h"

using namespace std::chrono_literals;

namespace {
QStringList loadingLabels()
{
    // The texts are fetched once, during construction, so a later language change does not alter
    // these labels.
    const Translations &translations = Registry::instance().get<Translations>();
    return {translations.translate(QStringLiteral("loading_preprocessing")),
            translations.translate(QStringLiteral("loading_completed")),
            translations.translate(QStringLiteral("loading_ready"))};
}
} // namespace

LoadingScreenLogic::LoadingScreenLogic(QObject *parent)
    : QObject(parent),
      m_navigator(Registry::instance().get<Navigator>()),
      m_settings(Registry::instance().get<SettingsStore>()),
      m_labels(loadingLabels())
{
    m_timer.setInterval(Delays::scaled(1000ms));
    connect(&m_timer, &QTimer::timeout, this, &LoadingScreenLogic::advance);
}

void LoadingScreenLogic::pageShown()
{
    // A missing value counts as a first use. The flag is only read here; the main screen's model
    // clears it.
    if (m_settings.isFirstUse().value_or(true))
        askConsentThenLoad();
    else
        startLoading();
}

QCoro::Task<> LoadingScreenLogic::askConsentThenLoad()
{
    // The dialog closes with true once the user has agreed; it cannot be dismissed otherwise.
    const QVariant agreed = co_await m_tasks(m_navigator.showModal(Navigator::Screen::Consent, false));
    if (agreed.toBool())
        startLoading();
}

void LoadingScreenLogic::startLoading()
{
    // A second call while the timer runs must not send the requests again.
    if (m_timer.isActive())
        return;
    // Background loading: started, never waited for; failures stay silent. A sign-in stored by
    // an earlier run brings its profile back.
    Registry &registry = Registry::instance();
    registry.get<SubscriptionController>().fetchSubConfig();
    registry.get<ServerController>().refreshServers(3);
    registry.get<AccountController>().refreshProfile();
    m_timer.start();
    Q_EMIT loadingChanged();
}

void LoadingScreenLogic::advance()
{
    // With three labels, the first tick moves m_step from 0 to 1, the second to 2, and the third
    // finds the last label shown and leaves the page.
    if (m_step < m_labels.size() - 1) {
        ++m_step;
        Q_EMIT labelChanged();
        return;
    }
    m_timer.stop();
    Q_EMIT loadingChanged();
    m_navigator.replaceAllScreens(Navigator::Screen::Main, Navigator::Transition::Fade, 800);
}

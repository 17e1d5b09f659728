/*
 * Passes the chosen option to the shared `AssistantController`, which supplies the services and
 * runs the flow. This object keeps only a reference and no state of its own, so the controller
 * must outlive it.
 */
#include "AssistantScreenLogic.h"

#include "assistant/AssistantController.h"
#include "assistant/Scenarios.h"
#include "Profile.h"
#include "Registry.h"
#include "navigation/Navigator.h"

AssistantScreenLogic::AssistantScreenLogic(QObject *parent)
    : QObject(parent), m_assistant(Registry::instance().get<AssistantController>())
{
}

void AssistantScreenLogic::choose(Option option)
{
    // Borrowed from the controller, so the scenarios are built from the same services that belong
    // to their runner.
    const AssistantServices &services = m_assistant.services();
    switch (option) {
    case PrivacyProtection:
        m_assistant.runScenario(Scenarios::privacyProtection(services.languageTag()));
        break;
    case UkStreaming:
        m_assistant.runScenario(Scenarios::ukStreaming(services, Profile::builtIn().ukStreamingPage));
        break;
    case WithoutIdLeak:
        m_assistant.runScenario(Scenarios::withoutIdLeak(services.languageTag()));
        break;
    case Travel:
        m_assistant.pickAndConnect();
        break;
    case Fastest:
        m_assistant.runScenario(Scenarios::fastest());
        break;
    // The one option that bypasses the controller's flows and goes straight to the navigator.
    case MultiDevice:
        services.navigator.openScreen(Navigator::Screen::UserCenter, Navigator::Transition::Fade);
        break;
    }
}

#include "AssistantScreenLogic.h"

#include "assistant/Scenarios.h"
#include "core/Profile.h"
#include "navigation/Navigator.h"

AssistantScreenLogic::AssistantScreenLogic(QObject *parent) : QObject(parent), m_services(AssistantServices::fromRegistry()) {}

void AssistantScreenLogic::choose(Option option)
{
    switch (option) {
    case PrivacyProtection:
        AssistantFlows::runScenario(m_services, Scenarios::privacyProtection(m_services.languageTag()));
        break;
    case UkStreaming:
        AssistantFlows::runScenario(m_services, Scenarios::ukStreaming(m_services, Profile::builtIn().ukStreamingPage));
        break;
    case WithoutIdLeak:
        AssistantFlows::runScenario(m_services, Scenarios::withoutIdLeak(m_services.languageTag()));
        break;
    case Travel:
        AssistantFlows::pickAndConnect(m_services);
        break;
    case Fastest:
        AssistantFlows::runScenario(m_services, Scenarios::fastest());
        break;
    case MultiDevice:
        m_services.navigator.openScreen(Navigator::Screen::UserCenter, Navigator::Transition::Fade);
        break;
    }
}

/*
 * Turns the chosen option into a scenario, a pick by the user or a screen change, all working on
 * the one set of services taken at construction. Scenarios are built at the moment of the choice,
 * so they use the language tag of that moment.
 */
#include "AssistantModel.h"

#include "api/LanguageHeaderStage.h"
#include "assistant/Scenarios.h"
#include "core/Profile.h"
#include "navigation/Navigator.h"

AssistantModel::AssistantModel(QObject *parent) : QObject(parent), m_services(AssistantServices::fromRegistry()) {}

void AssistantModel::choose(Option option)
{
    // The language tag that service requests carry names the user's country.
    switch (option) {
    case PrivacyProtection:
        AssistantFlows::runScenario(m_services, Scenarios::privacyProtection(LanguageHeaderStage::languageTag()));
        break;
    case UkStreaming:
        AssistantFlows::runScenario(m_services, Scenarios::ukStreaming(m_services, Profile::builtIn().ukStreamingPage));
        break;
    case WithoutIdLeak:
        AssistantFlows::runScenario(m_services, Scenarios::withoutIdLeak(LanguageHeaderStage::languageTag()));
        break;
    case Travel:
        // No scenario here: the server comes from the user's pick.
        AssistantFlows::pickAndConnect(m_services);
        break;
    case Fastest:
        AssistantFlows::runScenario(m_services, Scenarios::fastest());
        break;
    // Starts no flow and leaves the connection alone. A value outside the enum matches no case and
    // does nothing.
    case MultiDevice:
        m_services.navigator.openScreen(QStringLiteral("userCenter"), Navigator::Transition::Fade);
        break;
    }
}

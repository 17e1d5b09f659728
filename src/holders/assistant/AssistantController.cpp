/*
 * Starts the assistant's flows with one shared set of services and drops the tasks they return, so
 * nothing here waits for a flow.
 */
#include "AssistantController.h"

// `m_services` only takes a reference to `m_tasks`, which is declared after it and constructed
// later; nothing may use the scope before then.
AssistantController::AssistantController(ServerController &servers, ConnectSwitch &connectSwitch, Navigator &navigator,
                                         const Translations &translations, UrlOpener &urlOpener,
                                         std::function<QString()> languageTag)
    : m_services{servers, connectSwitch, navigator, translations, urlOpener, std::move(languageTag), m_tasks}
{
}

void AssistantController::runScenario(Scenario scenario)
{
    AssistantFlows::runScenario(m_services, std::move(scenario));
}

void AssistantController::pickAndConnect()
{
    AssistantFlows::pickAndConnect(m_services);
}

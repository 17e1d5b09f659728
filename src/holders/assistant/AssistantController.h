#pragma once

#include "AssistantFlows.h"
#include "TaskScope.h"

/**
 * @brief Owns the assistant's flows: a flow started from the assistant screen goes on after the
 * screen is left, and ends with the client.
 */
class AssistantController
{
public:
    AssistantController(ServerController &servers, ConnectSwitch &connectSwitch, Navigator &navigator,
                        const Translations &translations, UrlOpener &urlOpener, std::function<QString()> languageTag);

    const AssistantServices &services() const { return m_services; }

    /** Starts `AssistantFlows::runScenario`; returns at once. */
    void runScenario(Scenario scenario);
    /** Starts `AssistantFlows::pickAndConnect`; returns at once. */
    void pickAndConnect();

private:
    AssistantServices m_services;
    TaskScope m_tasks;
};

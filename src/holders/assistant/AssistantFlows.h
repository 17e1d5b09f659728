#pragma once

#include "api/Address.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ConnectSwitch;
class Navigator;
class ScenarioDialog;
class ServerController;
class TaskScope;
class Translations;
class UrlOpener;

/**
 * @brief What an assistant flow works with: long-lived objects of the process, so a flow may
 * outlive the screen that started it, and the scope of the flows' owner (`AssistantController`),
 * through which its pauses are made.
 */
struct AssistantServices
{
    ServerController &servers;
    ConnectSwitch &connectSwitch;
    Navigator &navigator;
    const Translations &translations;
    UrlOpener &urlOpener;
    /** The user's language and country as the service names them ("fr_FR"); the country tells which servers are abroad. */
    std::function<QString()> languageTag;
    TaskScope &tasks;

    static AssistantServices fromRegistry();
};

/** Runs after a successful connection, given the last step number used, the dialog and the server. */
using FollowUp = std::function<QCoro::Task<>(int lastStep, std::shared_ptr<ScenarioDialog> dialog, Address server)>;

/** @brief One purpose of the assistant: which servers fit, and what to do once connected. */
struct Scenario
{
    QStringList includeCountries;
    QStringList excludeCountries;
    std::optional<QStringList> nameKeywords;
    FollowUp followUp;
};

namespace AssistantFlows {

/**
 * Picks the best server that fits, connects to it and narrates each step in a new progress
 * dialog. Gives the dialog when the flow has ended.
 */
QCoro::Task<std::shared_ptr<ScenarioDialog>> runScenario(AssistantServices services, Scenario scenario);

/**
 * Lets the user pick on the location screen, then connects and narrates. Gives the dialog when
 * the flow has ended, or none when nothing was picked.
 */
QCoro::Task<std::shared_ptr<ScenarioDialog>> pickAndConnect(AssistantServices services);

/** The follow-up that opens the streaming site in the browser, or tells its address when it cannot. */
FollowUp openStreamingSite(AssistantServices services, QUrl site);

} // namespace AssistantFlows

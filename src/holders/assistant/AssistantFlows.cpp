/*
 * Runs the assistant's flows as coroutines that take a step, add a line to a progress dialog and
 * pause. `runScenario` shows the dialog and lets `narrateScenario` find a server, connect and run
 * the follow-up; `pickAndConnect` has the user choose the server first and narrates only the
 * connection. Lines are functions of the translations, so the dialog can write them again in
 * another language. Step numbers are set by hand: a follow-up is given the last one used and
 * counts on from it.
 */
#include "AssistantFlows.h"

#include "AssistantController.h"
#include "ScenarioDialog.h"
#include "connection/ConnectSwitch.h"
#include "Registry.h"
#include "TaskScope.h"
#include "i18n/Translations.h"
#include "links/UrlOpener.h"
#include "navigation/LocationPick.h"
#include "navigation/Navigator.h"
#include "servers/ServerController.h"

#include <exception>

using namespace std::chrono_literals;

namespace {

// Lets the user read each line before the next one comes.
constexpr auto stepPause = 800ms;

/** The key's text with "@step" set to the step number and any further values set. */
ScenarioDialog::Text stepLine(const char *key, int step, std::vector<std::pair<QString, QString>> values = {})
{
    values.insert(values.begin(), {QStringLiteral("step"), QString::number(step)});
    // The function owns its key and values, because the dialog calls it again on a language
    // change, long after `stepLine` has returned.
    return [key = QString::fromLatin1(key), values = std::move(values)](const Translations &texts) {
        return texts.translateWith(key, values);
    };
}

/** The key's text after a fixed prefix. */
ScenarioDialog::Text keyText(const char *key, QString prefix = {})
{
    return [key = QString::fromLatin1(key), prefix = std::move(prefix)](const Translations &texts) {
        return prefix + texts.translate(key);
    };
}

// A server without a name leaves an empty text in the line.
QString nameOf(const Address &server)
{
    return server.name.value_or(QString());
}

std::shared_ptr<ScenarioDialog> showDialog(const AssistantServices &services, ScenarioDialog::Text firstLine)
{
    return ScenarioDialog::show(services.navigator, services.translations, keyText("what_you_want_script_title"),
                                keyText("confirm"), std::move(firstLine));
}

/** Connects through the switch; the flow tells the user of a failure in its own words. */
QCoro::Task<Outcome<void>> connectNarrated(const AssistantServices &services, const Address &server)
{
    return services.connectSwitch.switchTo(server, ConnectSwitch::FailureReport::ToCaller);
}

/** Steps 2 to 9 of a scenario; a failure escapes as an exception. */
QCoro::Task<> narrateScenario(AssistantServices services, Scenario scenario, std::shared_ptr<ScenarioDialog> dialog)
{
    // The first line is already on screen, so the pause comes before the search and gives time to
    // read it.
    co_await services.tasks.sleep(stepPause);
    const QList<PingInfo> found = co_await services.servers.findServers(scenario.includeCountries, scenario.excludeCountries,
                                                                        scenario.nameKeywords);
    co_await services.tasks.sleep(stepPause);
    // Finding no server is a normal end, not an exception: the flow stops without connecting and
    // without the follow-up.
    if (found.isEmpty()) {
        dialog->addLine(stepLine("what_you_want_script_select_not_match_server_found", 2));
        co_return;
    }
    // The order comes from `findServers`; the first entry is the one connected to.
    const Address server = found.constFirst().serverAddress;
    dialog->addLine(stepLine("what_you_want_script_select_change_server", 2, {{QStringLiteral("serverName"), nameOf(server)}}));

    auto connecting = connectNarrated(services, server);
    const Outcome<void> connected = co_await connecting;
    co_await services.tasks.sleep(stepPause);
    if (!connected.ok()) {
        // The user may have closed the dialog by now, and a line added to it would go unseen; the
        // toast does not depend on it.
        services.navigator.showToast(connected.error());
        dialog->addLine(stepLine("what_you_want_script_select_change_error", 3, {{QStringLiteral("error"), connected.error()}}));
        co_return;
    }
    dialog->addLine(stepLine("what_you_want_script_select_complete", 3));
    co_await services.tasks.sleep(stepPause);
    // The follow-up is given 3, the last number used, so its own lines start at 4. Without a
    // follow-up, step 4 is the closing line.
    if (scenario.followUp)
        co_await scenario.followUp(3, dialog, server);
    else
        dialog->addLine(stepLine("what_you_want_script_all_done", 4));
}

// All parameters are taken by value: the coroutine goes on after its pauses, when references to a
// caller's locals could dangle.
QCoro::Task<> openSite(AssistantServices services, QUrl site, int lastStep, std::shared_ptr<ScenarioDialog> dialog)
{
    dialog->addLine(keyText("what_you_want_watch_uk_step_opening", QString::number(lastStep + 1) + QStringLiteral(".  ")));
    co_await services.tasks.sleep(stepPause);
    // With `lastStep` 3 the opening line was number 4, and the outcome, launched or failed, is
    // number 5.
    const QString prefix = QString::number(lastStep + 2) + QStringLiteral(". ");
    if (co_await services.urlOpener.canOpen(site)) {
        // Whatever the browser reports, the site was handed over.
        co_await services.urlOpener.open(site, UrlOpener::Mode::ExternalApplication);
        dialog->addLine(keyText("what_you_want_watch_uk_step_launched", prefix));
    } else {
        // `keyText` fills in no values, so this line has its own function, which puts the address
        // into the translated text each time it is written.
        dialog->addLine([prefix, address = site.toString()](const Translations &texts) {
            return prefix + texts.translate(QStringLiteral("what_you_want_watch_uk_step_failed")).replace(QStringLiteral("{url}"), address);
        });
    }
}

} // namespace

AssistantServices AssistantServices::fromRegistry()
{
    // These services carry the controller's own task scope, so the pauses of a flow belong to the
    // controller and not to the screen that starts it.
    return Registry::instance().get<AssistantController>().services();
}

namespace AssistantFlows {

QCoro::Task<std::shared_ptr<ScenarioDialog>> runScenario(AssistantServices services, Scenario scenario)
{
    auto dialog = showDialog(services, stepLine("what_you_want_script_select_match_server", 1));
    // A failure in any step ends up as a line in the dialog, and the caller still gets the dialog
    // back. Only exceptions derived from `std::exception` are turned into a line.
    try {
        co_await narrateScenario(services, std::move(scenario), dialog);
    } catch (const std::exception &failure) {
        // The message is copied into a string now, because the exception is gone once the handler
        // ends while the line may be written again later. It is not translated and reads the same
        // in every language.
        const QString line = QStringLiteral("❌ Unexpected error: ") + QString::fromUtf8(failure.what());
        dialog->addLine([line](const Translations &) { return line; });
    }
    co_return dialog;
}

QCoro::Task<std::shared_ptr<ScenarioDialog>> pickAndConnect(AssistantServices services)
{
    auto picking = pickLocation(services.navigator, 400ms);
    const std::optional<Address> picked = co_await picking;
    if (!picked)
        co_return std::shared_ptr<ScenarioDialog>();
    const Address server = *picked;
    // There is no search step here, so the numbers run one lower than in `runScenario`: changing
    // is 1, the result 2 and the end 3.
    auto dialog = showDialog(services, stepLine("what_you_want_script_select_change_server", 1,
                                                {{QStringLiteral("serverName"), nameOf(server)}}));
    auto connecting = connectNarrated(services, server);
    const Outcome<void> connected = co_await connecting;
    co_await services.tasks.sleep(stepPause);
    if (!connected.ok()) {
        dialog->addLine(stepLine("what_you_want_script_select_change_error", 2, {{QStringLiteral("error"), connected.error()}}));
        // The dialog is returned after a failure too, so a caller cannot take it as a sign of
        // success.
        co_return dialog;
    }
    dialog->addLine(stepLine("what_you_want_script_select_complete", 2));
    co_await services.tasks.sleep(stepPause);
    dialog->addLine(stepLine("what_you_want_script_all_done", 3));
    co_return dialog;
}

// The returned function ignores the server it is given, as the site is the same whichever one was
// connected.
FollowUp openStreamingSite(AssistantServices services, QUrl site)
{
    // Not a coroutine itself: the coroutine gets its own copies of everything it uses.
    return [services, site](int lastStep, std::shared_ptr<ScenarioDialog> dialog, Address) {
        return openSite(services, site, lastStep, std::move(dialog));
    };
}

} // namespace AssistantFlows

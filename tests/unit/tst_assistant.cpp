/*
 * Tests the assistant's scenarios from server choice to the lines shown in the dialog. A rig joins
 * a client fixture, a real server controller fed from a fixed list, and the services that the
 * flows take. Some tests only ask which servers a scenario's filters find, others run a scenario
 * to its end and read the dialog. The rest cover the country taken from a language tag, a change
 * of language while a dialog is open, and the follow-up that opens a streaming site.
 */
#include "api/ApiClient.h"
#include "navigation/Navigator.h"
#include "assistant/AssistantFlows.h"
#include "assistant/ScenarioDialog.h"
#include "assistant/Scenarios.h"
#include "Registry.h"
#include "TaskScope.h"
#include "i18n/Translations.h"
#include "links/UrlOpener.h"
#include "servers/ServerController.h"
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "support/FakePingRunner.h"
#include "connection/ConnectSwitch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Address server(const QString &countryCode, std::optional<QString> name)
{
    static int next = 1;
    return Address{QStringLiteral("127.0.9.%1").arg(next++), 443, std::move(name), countryCode, false};
}

/** A client with no service and a catalogue of its own, listed best first. */
struct AssistantRig
{
    explicit AssistantRig(QList<Address> listed) : listed(std::move(listed))
    {
        // Toasts show only over a screen.
        services.navigator.openScreen(Navigator::Screen::Assistant, Navigator::Transition::Fade);
    }

    // Waits for the flow to finish, so the returned dialog already holds its final lines.
    std::shared_ptr<ScenarioDialog> run(Scenario scenario)
    {
        return await(AssistantFlows::runScenario(services, std::move(scenario)));
    }
    // Uses the scenario's own filters but does not run it, so nothing is connected. The order of
    // the result is kept, and the tests compare it.
    QStringList namesFound(const Scenario &scenario)
    {
        QStringList names;
        for (const PingInfo &entry : await(catalogue.findServers(scenario.includeCountries, scenario.excludeCountries,
                                                                 scenario.nameKeywords)))
            names << entry.serverAddress.name.value_or(QStringLiteral("(none)"));
        return names;
    }

    // Members are built in the order they are declared and destroyed in reverse. The fixture comes
    // first so that it exists before the members below fetch objects from the registry, and is
    // still there when they go.
    ClientFixture client;
    QList<Address> listed;
    FakePingRunner runner;
    // The loader reads the rig's list when it is called, not when it is created. It holds the
    // rig's address, so a rig must not be copied or moved.
    ServerController catalogue{[this]() -> QCoro::Task<Outcome<QList<Address>>> { co_return Outcome<QList<Address>>(listed); },
                               runner, Registry::instance().get<Translations>()};
    AssistantServices services{catalogue, Registry::instance().get<ConnectSwitch>(), Registry::instance().get<Navigator>(),
                               Registry::instance().get<Translations>(), Registry::instance().get<UrlOpener>(),
                               &ApiClient::languageTag, tasks};
    // Declared last and therefore destroyed first, while the catalogue, the services and the
    // fixture still exist.
    TaskScope tasks;
};

} // namespace

class TestAssistant : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theUsersCountryComesFromTheLanguageTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("country");
        QTest::addRow("language and country") << "en_US" << "US";
        QTest::addRow("another country") << "pt_BR" << "BR";
        // The word null in the country position means that no country is known. A missing country
        // is compared as an empty text.
        QTest::addRow("no country") << "en_null" << "";
        QTest::addRow("nothing") << "" << "";
    }
    void theUsersCountryComesFromTheLanguageTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, country);
        QCOMPARE(Scenarios::countryOfLanguageTag(tag).value_or(QString()), country);
    }

    void eachPurposeFindsItsServersWhateverTheLetterCase_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("languageTag");
        QTest::addColumn<QStringList>("found");
        // Same order as the rig's list in the test below; a changed order there must be repeated
        // here.
        const QStringList everything{"London NETFLIX", "London", "New York", "Paris", "Seoul", "Berlin", "Tokyo", "Sao Paulo"};
        QTest::addRow("fastest: anything") << "fastest" << "en_US" << everything;
        QTest::addRow("privacy: not the user's country")
            << "privacy" << "pt_BR" << QStringList{"London NETFLIX", "London", "New York", "Paris", "Seoul", "Berlin", "Tokyo"};
        QTest::addRow("privacy without a country: anything") << "privacy" << "en_null" << everything;
        // The British, American, French, Korean and German servers are left out for both users.
        // Sao Paulo drops out only for the Brazilian user, while for en_US the user's own country
        // is among those already excluded.
        QTest::addRow("id leak: no checking country, not the user's") << "idLeak" << "pt_BR" << QStringList{"Tokyo"};
        QTest::addRow("id leak for a user in a checking country") << "idLeak" << "en_US" << QStringList{"Tokyo", "Sao Paulo"};
        // Both London servers are British, so the name alone decides: the one without NETFLIX is
        // not found.
        QTest::addRow("uk: British and named for streaming") << "uk" << "en_US" << QStringList{"London NETFLIX"};
    }
    void eachPurposeFindsItsServersWhateverTheLetterCase()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, languageTag);
        QFETCH(QStringList, found);
        // Codes such as Gb and fR are mixed on purpose: a case-sensitive comparison would let
        // Paris through the id leak filter.
        AssistantRig rig({server("gb", "London NETFLIX"), server("Gb", "London"), server("us", "New York"), server("fR", "Paris"),
                          server("kr", "Seoul"), server("de", "Berlin"), server("jp", "Tokyo"), server("br", "Sao Paulo")});
        // Built after the rig because the streaming scenario needs its services. Any purpose not
        // named here falls through to that one.
        const Scenario scenario = purpose == "fastest" ? Scenarios::fastest()
                                : purpose == "privacy" ? Scenarios::privacyProtection(languageTag)
                                : purpose == "idLeak"  ? Scenarios::withoutIdLeak(languageTag)
                                                       : Scenarios::ukStreaming(rig.services, QUrl("https://example.org/uk"));
        QCOMPARE(rig.namesFound(scenario), found);
    }

    void noCatalogueEndsAtTheSecondLineWithoutConnecting()
    {
        AssistantRig rig({});
        const auto dialog = rig.run(Scenarios::fastest());
        QCOMPARE(dialog->lines(), QStringList({"1. Selecting matching servers...", "2. ❌Switch failed, no matching server found"}));
        // The dialog text alone would not prove that no connection was tried, so the calls
        // recorded by the tunnel service are checked too.
        QVERIFY(!rig.client.tunnelService.methods().contains(QStringLiteral("start")));
    }

    void anOpenDialogIsWrittenAgainInANewLanguage()
    {
        AssistantRig rig({});
        const auto dialog = rig.run(Scenarios::fastest());
        // Attached after the run, so only the change of language is counted and not the lines
        // added while the scenario ran.
        QSignalSpy changed(dialog.get(), &ScenarioDialog::textsChanged);
        Registry::instance().get<Translations>().setLocale(QLocale(QStringLiteral("fr_FR")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(dialog->title(), "Configuration en cours pour vous");
        QCOMPARE(dialog->buttonLabel(), "Confirmer");
        QCOMPARE(dialog->lines(), QStringList({"1. Sélection des serveurs correspondants...",
                                               "2. ❌Échec du changement, aucun serveur correspondant trouvé"}));
    }

    void aNamelessServerAndAFailedConnectionAreNarrated()
    {
        AssistantRig rig({server("fr", std::nullopt)});
        // Must be attached before the run, because a spy does not see signals sent earlier.
        QSignalSpy toasts(&rig.services.navigator, &Navigator::toastRequested);
        // Without a service the subscription cannot be refreshed, so the connection fails.
        const auto dialog = rig.run(Scenarios::fastest());
        const QString error = QStringLiteral("Failed to get user information, please check your network");
        // The missing name leaves an empty place, hence the two spaces after "to". The same error
        // text ends the last line and is shown once as a toast.
        QCOMPARE(dialog->lines(), QStringList({"1. Selecting matching servers...", "2. Switching to  for you...",
                                               "3. ❌Failed to switch services " + error}));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0][0].toString(), error);
    }

    void theStreamingSiteFollowUpNumbersItsLinesAfterTheLastStep_data()
    {
        QTest::addColumn<bool>("browserInstalled");
        QTest::addColumn<QString>("lastLine");
        QTest::addRow("opened") << true << "8. 🌍 Redirected to Netflix, enjoy watching!";
        QTest::addRow("no browser") << false << "8. ❌ Failed to open Netflix, please visit https://example.org/uk?a=1 manually";
    }
    void theStreamingSiteFollowUpNumbersItsLinesAfterTheLastStep()
    {
        QFETCH(bool, browserInstalled);
        QFETCH(QString, lastLine);
        AssistantRig rig({});
        rig.client.urlOpener().installed = browserInstalled;
        const QUrl site(QStringLiteral("https://example.org/uk?a=1"));
        // The dialog takes functions that produce a text from the translations. These ignore the
        // translations and return a copy of the given text, so the expected lines do not depend on
        // the language.
        const auto fixed = [](QString text) { return [text](const Translations &) { return text; }; };
        auto dialog = std::make_shared<ScenarioDialog>(rig.services.translations, fixed("title"), fixed("button"), fixed("first"));
        // The first call returns the follow-up and the second runs it. The 6 is the number of the
        // last step, so its lines are numbered 7 and 8 although the dialog holds only one line
        // before them.
        await(AssistantFlows::openStreamingSite(rig.services, site)(6, dialog, server("gb", "London")));
        QCOMPARE(dialog->lines(), QStringList({"first", "7.  🎬 Opening Netflix ...", lastLine}));
        // The site is asked for in both rows, but counts as opened only when a browser is
        // installed.
        QCOMPARE(rig.client.urlOpener().asked, QList<QUrl>{site});
        QCOMPARE(rig.client.urlOpener().opened.size(), browserInstalled ? 1 : 0);
    }
};

QTEST_MAIN(TestAssistant)
#include "tst_assistant.moc"

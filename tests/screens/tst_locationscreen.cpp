/*
 * Drives the location screen in a live window against a scripted HTTP peer that serves four
 * servers, and checks what searching and starring do to its rows. Each test has its own
 * preferences file and gets its client from locationScreen(), which waits for the catalogue, opens
 * the screen and waits again for the rows. The rows are then read back from the scene by object
 * name, so the comparisons cover the order as displayed. The peer is shared by the tests and
 * learns its one answer before the first of them.
 */
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "navigation/Navigator.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "servers/ServerController.h"

#include <QTest>

namespace {

Navigator &navigator()
{
    return Registry::instance().get<Navigator>();
}

// São Paulo and Évry carry accents; FakePingRunner answers no probe, so the order stays as served.
const QByteArray catalogue = R"({"code":0,"message":"","data":[)"
                             R"({"ip":"127.0.0.11","port":443,"name":"London","countryCode":"GB","vip":false},)"
                             R"({"ip":"127.0.0.12","port":443,"name":"São Paulo","countryCode":"BR","vip":false},)"
                             R"({"ip":"127.0.0.13","port":443,"name":"Frankfurt","countryCode":"DE","vip":false},)"
                             R"({"ip":"127.0.0.14","port":443,"name":"Évry","countryCode":"FR","vip":false}]})";

/** A returning user's client over `preferences`, with the location screen open and its servers in. */
std::unique_ptr<ClientFixture> locationScreen(const ScriptedHttpPeer &service, const QString &preferences,
                                              const QString &locale = QStringLiteral("en_US"))
{
    auto client = std::make_unique<ClientFixture>(locale, service.baseAddress(), std::nullopt, false, preferences);
    // Must come before showWindow(): with first use still set, start-up stops at the consent
    // dialog and the main screen is not reached.
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    client->showWindow();
    // The start-up refresh brings the catalogue in first; none replaces the rows under the test's clicks.
    if (!QTest::qWaitFor([] { return navigator().topScreen() == Navigator::Screen::Main
                                     && Registry::instance().get<ServerController>().hasServers(); }, 10000))
        qWarning("The main screen or the servers did not come up");
    // Opened from the location card, which takes the picked server back.
    client->settle();
    client->click(QStringLiteral("locationCard"));
    // serverRow4 is the last of five rows, FAST at 0 and the four catalogue servers after it. A
    // timeout only warns, because QVERIFY returns without a value and cannot be used in a function
    // that returns one; the caller's own checks then fail.
    if (!QTest::qWaitFor([&] { return client->item(QStringLiteral("serverRow4")) != nullptr; }, 5000) || !client->settle())
        qWarning("The servers did not come in");
    return client;
}

QList<QQuickItem *> rows(const ClientFixture &client)
{
    QList<QQuickItem *> shown;
    // Rows are numbered from 0 without gaps, so the size so far is the next number to ask for:
    // with two rows gathered it asks for serverRow2. The first missing number ends the list.
    while (QQuickItem *row = client.item(QStringLiteral("serverRow%1").arg(shown.size())))
        shown << row;
    return shown;
}

/** The names of the rows on screen, in order. */
QStringList shownNames(const ClientFixture &client)
{
    QStringList names;
    for (const QQuickItem *row : rows(client))
        names << row->findChild<QQuickItem *>(QStringLiteral("name"))->property("text").toString();
    return names;
}

// Clicks the centre of an item the caller has already found. It serves the star buttons, whose
// object name recurs from row to row, so that a lookup by name over the whole window could not
// tell which one is meant.
void press(QQuickWindow *window, const QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class TestLocationScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_service.answerPath("/v2/Server/u2/all", CannedAnswer::json(catalogue));
    }

    // FAST is in every expected list because the search does not filter it. The catalogue carries
    // only country codes, so a match on a country's name, as with allemagne for DE, has to come
    // from the client in the locale of that run.
    void theSearchNarrowsTheList_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("a city") << "en_US" << "lon" << QStringList{"FAST", "London"};
        QTest::addRow("no accents, upper case") << "en_US" << "SAO" << QStringList{"FAST", "São Paulo"};
        QTest::addRow("an accent typed") << "en_US" << "évr" << QStringList{"FAST", "Évry"};
        QTest::addRow("a country in English") << "en_US" << "germany" << QStringList{"FAST", "Frankfurt"};
        QTest::addRow("a country code") << "en_US" << "br" << QStringList{"FAST", "São Paulo"};
        QTest::addRow("a country in French") << "fr_FR" << "allemagne" << QStringList{"FAST", "Frankfurt"};
        QTest::addRow("a country in Arabic") << "ar_SA" << QString::fromUtf8("ألمانيا") << QStringList{"FAST", "Frankfurt"};
        QTest::addRow("no match") << "en_US" << "atlantis" << QStringList{"FAST"};
        QTest::addRow("spaces only") << "en_US" << "  " << QStringList{"FAST", "London", "São Paulo", "Frankfurt", "Évry"};
    }
    void theSearchNarrowsTheList()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        QTemporaryDir preferences;
        auto client = locationScreen(m_service, preferences.filePath(QStringLiteral("prefs.ini")), locale);
        QVERIFY(client->click(QStringLiteral("searchField")));
        client->type(typed);
        QTRY_COMPARE(shownNames(*client), names);
        // A size of 1 means that FAST alone is left, and only then may the notice exist: atlantis
        // needs it, lon with two names must not have it.
        QCOMPARE(client->item(QStringLiteral("noMatch")) != nullptr, names.size() == 1);

        // Picking a row still hands back that row's server.
        QVERIFY(client->click(QStringLiteral("serverRow%1").arg(names.size() - 1)));
        // The row clicked was the last one. For lon that is serverRow1, London; with no match it
        // is serverRow0, so FAST itself is picked.
        QTRY_COMPARE(client->text(QStringLiteral("locationName")), names.constLast());
    }

    void aStarredServerStaysPinnedAfterARestart()
    {
        QTemporaryDir preferences;
        const QString file = preferences.filePath(QStringLiteral("prefs.ini"));
        {
            // The braces end this client before the next one starts, so the star can reach the
            // second client only through the preferences file.
            auto client = locationScreen(m_service, file);
            QCOMPARE(shownNames(*client), QStringList({"FAST", "London", "São Paulo", "Frankfurt", "Évry"}));
            // FAST is no server of the catalogue and cannot be starred; its button exists but
            // stays hidden.
            QVERIFY(!rows(*client).constFirst()->findChild<QQuickItem *>(QStringLiteral("favouriteButton"))->isVisible());
            // Row 3 is Frankfurt, after FAST, London and São Paulo. Starring adds a row instead of
            // moving one, so five rows become six.
            press(client->window, rows(*client).at(3)->findChild<QQuickItem *>(QStringLiteral("favouriteButton")));
            QTRY_COMPARE(shownNames(*client), QStringList({"FAST", "Frankfurt", "London", "São Paulo", "Frankfurt", "Évry"}));
        }
        // Pinned under FAST, and still in its place in the ranking below.
        auto client = locationScreen(m_service, file);
        QCOMPARE(shownNames(*client), QStringList({"FAST", "Frankfurt", "London", "São Paulo", "Frankfurt", "Évry"}));
        QVERIFY(rows(*client).at(1)->property("favourite").toBool());
        // The pinned copy has to pick the same server as the row in the ranking.
        QVERIFY(client->click(QStringLiteral("serverRow1")));
        QTRY_COMPARE(client->text(QStringLiteral("locationName")), QStringLiteral("Frankfurt"));
    }

private:
    ScriptedHttpPeer m_service;
};

QTEST_MAIN(TestLocationScreen)
#include "tst_locationscreen.moc"

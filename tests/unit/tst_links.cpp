/*
 * Tests Links: how text is encoded for a URL, what the feedback mail contains, and what happens
 * when no program can open an address. Apart from the encoding table, each test first builds a
 * ClientFixture, then reaches Links and the other services through the Registry. The fixture's URL
 * opener records what was opened and can play a system without a fitting program, and a spy on
 * Navigator counts the error notices.
 */
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "navigation/Navigator.h"
#include "Profile.h"
#include "Registry.h"
#include "device/DeviceIdentifierManager.h"
#include "i18n/Translations.h"
#include "links/Links.h"

#include <QSignalSpy>
#include <QTest>

namespace {
Links &links()
{
    return Registry::instance().get<Links>();
}
} // namespace

class TestLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A space becomes %20, not a plus sign. Other text is encoded byte by byte from its UTF-8
    // form: é is the two bytes C3 A9, 日 the three bytes E6 97 A5.
    void componentsArePercentEncodedAsUriComponents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::addRow("spaces and line breaks") << "a b\nc" << "a%20b%0Ac";
        QTest::addRow("kept marks") << "-_.!~*'()" << "-_.!~*'()";
        QTest::addRow("reserved marks") << "?&=+:/@#" << "%3F%26%3D%2B%3A%2F%40%23";
        QTest::addRow("UTF-8 bytes") << QString::fromUtf8("é日") << "%C3%A9%E6%97%A5";
    }
    void componentsArePercentEncodedAsUriComponents()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(Links::encodeComponent(text), encoded);
    }

    void theFeedbackMailCarriesTheDeviceAndVersion()
    {
        ClientFixture client(QStringLiteral("ja_JP"));
        const QString identifier = await(Registry::instance().get<DeviceIdentifierManager>().deviceIdentifier()).value();
        const QUrl mail = await(links().feedbackMailAddress());
        // FullyEncoded keeps the percent signs; the default form would decode some of them for
        // reading, and the comparison below would fail.
        const QString text = mail.toString(QUrl::FullyEncoded);
        const Translations &translations = Registry::instance().get<Translations>();
        // One arg call with three values fills all markers in a single pass. Chained calls would
        // take sequences such as %20 in the already encoded subject for further markers.
        const QString expected = QStringLiteral("mailto:%1?subject=%2&body=%3")
                                     .arg(Profile::builtIn().supportMailbox,
                                          Links::encodeComponent(translations.translate("feedback_subject")),
                                          Links::encodeComponent(translations.translateWith(
                                              "feedback_body", {{"deviceId", identifier}, {"version", "1.0.0"}})));
        QCOMPARE(text, expected);
        QVERIFY(!text.contains(' '));
        QVERIFY(!text.contains('\n'));
        QVERIFY(text.contains(identifier));
        // Hiragana and katakana lie in the range whose UTF-8 form begins with the byte E3.
        QVERIFY(text.contains("%E3")); // Japanese arrives as UTF-8 bytes
    }

    void withoutAMailProgramAnErrorNoticeSaysSo()
    {
        ClientFixture client;
        client.urlOpener().installed = false;
        // A spy counts only signals sent after it was made, so it has to exist before sendFeedback
        // runs.
        QSignalSpy notices(&Registry::instance().get<Navigator>(), &Navigator::errorNoticeRequested);
        await(links().sendFeedback());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Could not open email app"));
        QVERIFY(client.urlOpener().opened.isEmpty());
    }

    void pagesOpenOnlyWhenSomethingCanOpenThem()
    {
        ClientFixture client;
        await(links().openPage(Profile::builtIn().termsPage()));
        QCOMPARE(client.urlOpener().opened.size(), 1);
        QCOMPARE(client.urlOpener().opened[0].second, UrlOpener::Mode::ExternalApplication);
        QVERIFY(client.urlOpener().opened[0].first.toString().endsWith("terms-of-service.html"));

        client.urlOpener().installed = false;
        QSignalSpy notices(&Registry::instance().get<Navigator>(), &Navigator::errorNoticeRequested);
        await(links().openPage(Profile::builtIn().privacyPage()));
        // Still the one entry from the terms page. Unlike sendFeedback, openPage stays silent when
        // it fails.
        QCOMPARE(client.urlOpener().opened.size(), 1); // a page nobody can open: nothing at all
        QCOMPARE(notices.size(), 0);
    }
};

QTEST_MAIN(TestLinks)
#include "tst_links.moc"

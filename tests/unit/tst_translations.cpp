/*
 * Checks the translation catalogue and the class that serves it, with the English .ts source as
 * the reference list of keys. Those keys are looked up in the table of each locale code and
 * compared with the English texts, so a missing or uncopied entry fails with its locale and key
 * named. Further tests cover which table a system locale selects, what unknown keys and
 * placeholders turn into, and how a locale change reaches qtTrId and the layout direction, which
 * belong to the whole application and not to one object.
 */
#include "i18n/Translations.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

namespace {

/** Every key of the catalogue, as the English table lists them. */
QStringList catalogueKeys()
{
    QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/src/platform/i18n/tarnwick_en_US.ts"));
    // A file that cannot be opened gives an empty list, which the caller's contains() checks turn
    // into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression messageId(QStringLiteral("<message id=\"([^\"]+)\""));
    QStringList keys;
    for (const auto &match : messageId.globalMatch(QString::fromUtf8(file.readAll())))
        keys << match.captured(1);
    return keys;
}

// The result is sorted because a translation may order its placeholders differently. Repeats are
// kept, so their number counts too: "{b} @a {b}" gives "@a", "{b}", "{b}".
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("@[A-Za-z]+|\\{[a-z]+\\}"));
    QStringList found;
    for (const auto &match : pattern.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTableHoldsEveryKeyWithTheSamePlaceholders()
    {
        const QStringList keys = catalogueKeys();
        // With an empty list the loops below would pass without testing anything, so two known
        // keys must be present first.
        QVERIFY(keys.contains("loading_preprocessing"));
        QVERIFY(keys.contains("feedback_send"));
        Translations translations;
        for (const QString &code : Translations::localeCodes()) {
            for (const QString &key : keys) {
                const QString text = translations.textIn(code, key);
                QVERIFY2(!text.isEmpty(), qPrintable(code + " lacks " + key));
                QVERIFY2(placeholders(text) == placeholders(translations.textIn("en_US", key)),
                         qPrintable(code + " " + key + ": " + text));
                // Only the time of day, which is nothing but placeholders, reads the same everywhere.
                if (code != u"en_US" && key != u"main_time_left_hour")
                    QVERIFY2(text != translations.textIn("en_US", key), qPrintable(code + " copies English for " + key));
            }
        }
    }

    // The territory gives way to the language: fr_CA takes the fr_FR table and de_AT the de_DE
    // one, while zh_CN and pt_BR end at en_US.
    void theLanguageRuleFollowsTheSystemLocale_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("table");
        QTest::addRow("France") << "fr_FR" << "fr_FR";
        QTest::addRow("Canadian French") << "fr_CA" << "fr_FR";
        QTest::addRow("Belgian French") << "fr_BE" << "fr_FR";
        QTest::addRow("Austrian German") << "de_AT" << "de_DE";
        QTest::addRow("British English") << "en_GB" << "en_US";
        QTest::addRow("Chinese falls back to English") << "zh_CN" << "en_US";
        QTest::addRow("Brazilian Portuguese falls back to English") << "pt_BR" << "en_US";
        QTest::addRow("Egyptian Arabic") << "ar_EG" << "ar_SA";
        QTest::addRow("Japanese") << "ja_JP" << "ja_JP";
        QTest::addRow("Korean") << "ko_KR" << "ko_KR";
    }
    void theLanguageRuleFollowsTheSystemLocale()
    {
        QFETCH(QString, system);
        QFETCH(QString, table);
        // The braces matter: with parentheses this line would declare a function taking a QLocale
        // named system.
        Translations translations{QLocale(system)};
        for (const char *key : {"loading_ready", "main_pux_btn_connected", "private_content"})
            QCOMPARE(translations.translate(QString::fromLatin1(key)), translations.textIn(table, QString::fromLatin1(key)));
    }

    void unknownKeysAndPlaceholdersStayAsWritten()
    {
        Translations translations{QLocale(QStringLiteral("en_US"))};
        QCOMPARE(translations.translate(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
        // Values are matched by name, not position: deviceId is passed first but lands after
        // version.
        QCOMPARE(translations.translateWith(QStringLiteral("feedback_body"), {{"deviceId", "D-1"}, {"version", "2.0.1"}}),
                 QStringLiteral("App Version: 2.0.1   ID: D-1\n\nPlease describe your issue below:\n"));
        // A value whose name does not occur in the text is ignored, and @step, which got no value,
        // stays visible.
        QCOMPARE(translations.translateWith(QStringLiteral("what_you_want_script_select_complete"), {{"other", "x"}}),
                 QStringLiteral("@step. Successfully switched to server"));
        // A missing key comes back as itself, so two different missing keys could not compare
        // equal here.
        QCOMPARE(translations.translate(QStringLiteral("user_center_device_logged_out")),
                 translations.translate(QStringLiteral("user_center_account_not_sing_in")));
        QVERIFY(translations.translate(QStringLiteral("private_content")).startsWith(QStringLiteral("Welcome to TarnwickVPN.")));
    }

    void qmlAndQtTextsFollowTheCatalogueInItsDirection()
    {
        // qtTrId asks the application's installed translators, so constructing the object must
        // already have installed its texts and set the direction.
        Translations translations{QLocale(QStringLiteral("ar_EG"))};
        QCOMPARE(qtTrId("loading_ready"), translations.textIn(QStringLiteral("ar_SA"), QStringLiteral("loading_ready")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        translations.setLocale(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(qtTrId("loading_ready"), translations.textIn(QStringLiteral("de_DE"), QStringLiteral("loading_ready")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        // Hebrew is not in the catalogue: its texts are English, and so is their direction.
        translations.setLocale(QLocale(QStringLiteral("he_IL")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }
};

// The layout direction lives in QGuiApplication, so this test needs the main function that creates
// the application object.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

/*
 * Checks how four JSON records are decoded, written back and printed. The data-driven test feeds a
 * record name and JSON text through one helper, which returns either the decoder's error or the
 * rewritten bytes. The rows pin exact error texts, key order, defaults and number handling, and an
 * accepted record must also survive a second pass unchanged. A separate test compares the
 * printable forms and the hiding of the sign-in token. The constants at the top serve both as
 * input pieces and as expected output, so a change to them moves both sides.
 */
#include "api/BoundDevice.h"
#include "api/LoginResult.h"
#include "api/SubConfig.h"
#include "api/UserProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Qt's JSON parser has traditionally taken only an object or array at the top level, so the text
// is wrapped in a one-element array and the element taken out again. That lets a row pass a bare
// null: null becomes [null], whose first element is null. Malformed text leaves an empty array,
// and the result is then an undefined value.
QJsonValue parse(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

/** Decodes the JSON as the named record; gives the decoder's error, or the record written back. */
std::pair<QString, QByteArray> decodeAndWrite(const QString &record, const QByteArray &json)
{
    // Generic because each record has its own outcome type. The error half is empty on success and
    // the bytes half is empty on failure, and the test relies on this to tell the two apart.
    const auto result = [](const auto &outcome) -> std::pair<QString, QByteArray> {
        if (!outcome.ok())
            return {outcome.error(), QByteArray()};
        return {QString(), outcome->toJson().toJson()};
    };
    const QJsonValue value = parse(json);
    if (record == u"UserProfile")
        return result(UserProfile::fromJson(value));
    if (record == u"BoundDevice")
        return result(BoundDevice::fromJson(value));
    if (record == u"LoginResult")
        return result(LoginResult::fromJson(value));
    // Any name not matched above lands here, so a misspelt record name in a row is decoded as
    // SubConfig instead of being reported.
    return result(SubConfig::fromJson(value));
}

// What an empty configuration is written as. Despite the name, two fields are not null:
// showLessIndexAd defaults to false and showHowToUse to true. The comparison is byte for byte, so
// the order of keys and the lack of spaces matter.
const QByteArray allConfigNull = R"({"supportWhatsLink":null,"showNavigation":null,"navigationHotWebsite":null,"subMode":null,)"
                                 R"("iaaMode":null,"webPay":null,"directWebPay":null,"subDisplayInterval":null,"smartRoute":null,)"
                                 R"("udpMode":null,"showLessIndexAd":false,"showHowToUse":true,"guideCanCancel":null,)"
                                 R"("guideLastToStart":null,"guideShowOtherPhoto":null,"guidePermissionPrompt":null,)"
                                 R"("showLocationNavigation":null,"adShowShopInfo":null,"startEndAdModel":null,"showStartAd":null,)"
                                 R"("switchAdMinInterval":null})";

/** The stored form of {} with some fields set to the given JSON texts. */
QByteArray configWith(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QByteArray json = allConfigNull;
    for (const auto &[key, value] : values) {
        // The opening quote and the colon make the search match a whole key: "webPay": is not
        // found inside "directWebPay":, which a bare webPay would hit first or last depending on
        // the order. The key must exist in the constant, since a failed search is not checked.
        const QByteArray field = '"' + QByteArray(key) + "\":";
        const qsizetype start = json.indexOf(field) + field.size();
        // The old value runs to the next comma. The last field, switchAdMinInterval, has none
        // after it, so its value ends just before the closing brace. Setting subMode to true thus
        // swaps the four characters of null for true and leaves the rest alone. A value that
        // itself contains a comma could not be set a second time, because the search would stop
        // inside it.
        qsizetype end = json.indexOf(',', start);
        if (end < 0)
            end = json.size() - 1;
        json.replace(start, end - start, value);
    }
    return json;
}

// Complete and already in the order BoundDevice writes, so the same text can be spliced into an
// input and into the output expected from it.
const QByteArray device = R"({"id":"d1","uid":"TRKWa","name":"PC","deviceUuid":"du-1","startTime":1,"expiryTime":2,"subscriptionStatus":false})";

} // namespace

class TestApiRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsDecodeByTheServiceRulesAndWriteInTheirKeyOrder_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("written");

        // The input lists its keys in a different order from the output and carries an extra key,
        // so copying the input through would not pass.
        QTest::addRow("profile: every field, unknown keys dropped, keys in record order")
            << "UserProfile"
            << R"({"subscriptionList":[)" + device + R"(],"extra":5,"expiryTime":1700000000000,"subStatus":true,"name":"Ann","email":"a@b.example","id":"u1"})"
            << "" << R"({"id":"u1","email":"a@b.example","name":"Ann","subStatus":true,"expiryTime":1700000000000,"subscriptionList":[)" + device + "]}";
        QTest::addRow("profile: no device list")
            << "UserProfile" << QByteArray(R"({"id":"u1","subStatus":false,"expiryTime":5})") << ""
            << QByteArray(R"({"id":"u1","email":null,"name":null,"subStatus":false,"expiryTime":5,"subscriptionList":null})");
        QTest::addRow("profile: empty device list")
            << "UserProfile" << QByteArray(R"({"id":"u1","email":null,"subStatus":false,"expiryTime":5,"subscriptionList":[]})") << ""
            << QByteArray(R"({"id":"u1","email":null,"name":null,"subStatus":false,"expiryTime":5,"subscriptionList":[]})");
        // The fraction is cut off, not rounded: 1700000000123.9 gives ...123, where rounding would
        // give ...124. The value also needs more than 32 bits.
        QTest::addRow("profile: expiry with a fraction keeps its integer part")
            << "UserProfile" << QByteArray(R"({"id":"u1","subStatus":true,"expiryTime":1700000000123.9})") << ""
            << QByteArray(R"({"id":"u1","email":null,"name":null,"subStatus":true,"expiryTime":1700000000123,"subscriptionList":null})");
        QTest::addRow("profile: expiry as text")
            << "UserProfile" << QByteArray(R"({"id":"u1","subStatus":true,"expiryTime":"1700000000000"})")
            << R"(UserProfile: "expiryTime" must be a number, not a text)" << QByteArray();
        // The device lacks startTime, expiryTime and subscriptionStatus as well, yet the error
        // names only uid: decoding stops at the first problem. The outer record puts its own name,
        // the key and the zero-based item index in front of the inner error.
        QTest::addRow("profile: a device without uid")
            << "UserProfile" << QByteArray(R"({"id":"u1","subStatus":true,"expiryTime":1,"subscriptionList":[{"id":"d"}]})")
            << R"(UserProfile: "subscriptionList" item 0: BoundDevice: "uid" is required but missing)" << QByteArray();
        QTest::addRow("profile: a list of texts")
            << "UserProfile" << QByteArray(R"({"id":"u1","subStatus":true,"expiryTime":1,"subscriptionList":["d"]})")
            << R"(UserProfile: "subscriptionList" item 0: BoundDevice: expected an object, not a text)" << QByteArray();
        QTest::addRow("profile: not an object") << "UserProfile" << QByteArray("[]")
                                                << "UserProfile: expected an object, not an array" << QByteArray();

        QTest::addRow("device: without name and deviceUuid")
            << "BoundDevice" << QByteArray(R"({"id":"d1","uid":"TRKWa","startTime":1,"expiryTime":2,"subscriptionStatus":true})") << ""
            << QByteArray(R"({"id":"d1","uid":"TRKWa","name":null,"deviceUuid":null,"startTime":1,"expiryTime":2,"subscriptionStatus":true})");
        // A required field that is null is refused with a different text from one that is missing,
        // so the two cases need their own rows.
        QTest::addRow("device: null start") << "BoundDevice"
                                            << QByteArray(R"({"id":"d1","uid":"TRKWa","startTime":null,"expiryTime":2,"subscriptionStatus":true})")
                                            << R"(BoundDevice: "startTime" is required but null)" << QByteArray();
        // No conversion between types: 1 is not taken as true.
        QTest::addRow("device: status as number") << "BoundDevice"
                                                  << QByteArray(R"({"id":"d1","uid":"TRKWa","startTime":1,"expiryTime":2,"subscriptionStatus":1})")
                                                  << R"(BoundDevice: "subscriptionStatus" must be a boolean, not a number)" << QByteArray();

        // A whole number written as 2.0 comes back as 2, and the absent account is written out as
        // null.
        QTest::addRow("sign-in: without account") << "LoginResult" << QByteArray(R"({"token":"t","bindStatus":2.0})") << ""
                                                  << QByteArray(R"({"token":"t","bindStatus":2,"account":null})");
        QTest::addRow("sign-in: null account") << "LoginResult" << QByteArray(R"({"account":null,"token":"t"})") << ""
                                               << QByteArray(R"({"token":"t","bindStatus":null,"account":null})");
        QTest::addRow("sign-in: with account")
            << "LoginResult" << QByteArray(R"({"token":"t","bindStatus":1,"account":{"id":"u1","subStatus":false,"expiryTime":5}})") << ""
            << QByteArray(R"({"token":"t","bindStatus":1,"account":{"id":"u1","email":null,"name":null,"subStatus":false,"expiryTime":5,"subscriptionList":null}})");
        QTest::addRow("sign-in: without token") << "LoginResult" << QByteArray(R"({"bindStatus":1})")
                                                << R"(LoginResult: "token" is required but missing)" << QByteArray();
        QTest::addRow("sign-in: account without id") << "LoginResult" << QByteArray(R"({"token":"t","account":{"subStatus":false,"expiryTime":5}})")
                                                     << R"(LoginResult: "account": UserProfile: "id" is required but missing)" << QByteArray();
        // Here the outer record reports the wrong type itself, whereas a wrong list item is
        // reported by BoundDevice behind the item index. The two paths produce differently built
        // messages.
        QTest::addRow("sign-in: account as text") << "LoginResult" << QByteArray(R"({"token":"t","account":"u1"})")
                                                  << R"(LoginResult: "account" must be an object, not a text)" << QByteArray();

        QTest::addRow("configuration: empty takes the two defaults") << "SubConfig" << QByteArray("{}") << "" << allConfigNull;
        // Null counts as absent for the fields with defaults, so the output equals that of an
        // empty object.
        QTest::addRow("configuration: null takes the defaults too")
            << "SubConfig" << QByteArray(R"({"showLessIndexAd":null,"showHowToUse":null})") << "" << allConfigNull;
        // Five known fields are given out of order, and 30.7 becomes 30. The fields not mentioned
        // must still come out as in the constant.
        QTest::addRow("configuration: values kept, integers truncated")
            << "SubConfig"
            << QByteArray(R"({"switchAdMinInterval":30.7,"showHowToUse":false,"showLessIndexAd":true,"subMode":true,"supportWhatsLink":"wa.example/help","unknown":[1]})")
            << ""
            << configWith({{"supportWhatsLink", "\"wa.example/help\""}, {"subMode", "true"}, {"showLessIndexAd", "true"},
                           {"showHowToUse", "false"}, {"switchAdMinInterval", "30"}});
        // Being optional does not relax the type check: a present value of the wrong type fails
        // the whole record.
        QTest::addRow("configuration: a flag of another type") << "SubConfig" << QByteArray(R"({"subMode":"yes"})")
                                                               << R"(SubConfig: "subMode" must be a boolean, not a text)" << QByteArray();
        QTest::addRow("configuration: null") << "SubConfig" << QByteArray("null") << "SubConfig: expected an object, not null" << QByteArray();
    }
    void recordsDecodeByTheServiceRulesAndWriteInTheirKeyOrder()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QByteArray, written);
        const auto [actualError, actualWritten] = decodeAndWrite(record, json);
        // Compared before the bytes, so an unexpected rejection shows the decoder's message and
        // not just an empty result.
        QCOMPARE(actualError, error);
        QCOMPARE(actualWritten, written);
        // Rows that expect an error leave the written text empty and have nothing to read back. In
        // the others a rejected second pass would return empty bytes and fail the comparison.
        if (!written.isEmpty()) {
            // What the client writes, it reads back unchanged.
            QCOMPARE(decodeAndWrite(record, written).second, written);
        }
    }

    // The whole sign-in text is compared, so the token showing up anywhere in it would fail the
    // test. The nested account and device are printed inside it through their own forms.
    void textFormsNameTheTypeAndNeverTheToken()
    {
        const auto signIn = LoginResult::fromJson(parse(R"({"token":"tok-SECRET","bindStatus":1,"account":{"id":"u1","email":"a@b.example","subStatus":true,"expiryTime":5,"subscriptionList":[)" + device + "]}}"));
        QVERIFY(signIn.ok());
        QCOMPARE(signIn->toString(),
                 QStringLiteral("LoginResult{token: <hidden>, bindStatus: 1, account: UserProfile{id: u1, email: a@b.example, name: null, "
                                "subStatus: true, expiryTime: 5, subscriptionList: [BoundDevice{id: d1, uid: TRKWa, name: PC, "
                                "deviceUuid: du-1, startTime: 1, expiryTime: 2, subscriptionStatus: false}]}}"));
        const auto config = SubConfig::fromJson(parse(R"({"subMode":true,"supportWhatsLink":"x"})"));
        QVERIFY(config.ok());
        // Only the start and the end are compared; the fields between are not covered. Unlike the
        // profile, this record prints texts in quotes, and unset fields as null.
        QVERIFY(config->toString().startsWith(QStringLiteral(R"(SubConfig{supportWhatsLink: "x", showNavigation: null, navigationHotWebsite: null, subMode: true,)")));
        QVERIFY(config->toString().endsWith(QStringLiteral("switchAdMinInterval: null}")));
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestApiRecords)
#include "tst_apirecords.moc"

#include "api/Address.h"
#include "core/InFlight.h"
#include "core/JsonReader.h"
#include "core/Md5.h"
#include "core/Outcome.h"
#include "core/Registry.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QObject>
#include <QTest>

namespace {

struct Log
{
    QStringList lines;
};

class FirstHolder : public QObject
{
    Q_OBJECT
public:
    explicit FirstHolder(Log &log) : m_log(log) { m_log.lines << QStringLiteral("construct first"); }
    void start() { m_log.lines << QStringLiteral("start first"); }

private:
    Log &m_log;
};

class SecondHolder : public QObject
{
    Q_OBJECT
public:
    SecondHolder(Log &log, FirstHolder &first) : m_log(log), first(first) { m_log.lines << QStringLiteral("construct second"); }
    void start() { m_log.lines << QStringLiteral("start second"); }

private:
    Log &m_log;

public:
    FirstHolder &first;
};

class Unregistered : public QObject
{
    Q_OBJECT
};

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registryRunsStartUpStepsInOrderAndNamesMissingTypes()
    {
        Registry registry;
        Log log;
        auto &first = registry.add(std::make_unique<FirstHolder>(log));
        auto &second = registry.add(std::make_unique<SecondHolder>(log, registry.get<FirstHolder>()));
        QCOMPARE(log.lines, QStringList({"construct first", "start first", "construct second", "start second"}));
        QCOMPARE(&second.first, &first);
        QCOMPARE(&registry.get<SecondHolder>(), &second);

        try {
            registry.get<Unregistered>();
            QFAIL("looking up an unregistered type must fail");
        } catch (const std::logic_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("Unregistered"), error.what());
        }
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.add(std::make_unique<FirstHolder>(log)));
    }

    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::addRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::addRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        QTest::addRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "c3fcd3d76192e4007dfb496cca67e13b";
        QTest::addRow("utf-8 bytes") << QString::fromUtf8("é") << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
    }
    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(::md5Hex(text), digest);
    }

    void jsonReaderFollowsTheDecodingRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("error");
        QTest::addRow("integer") << QByteArray(R"({"n":443})") << qint64(443) << "";
        QTest::addRow("whole double") << QByteArray(R"({"n":443.0})") << qint64(443) << "";
        QTest::addRow("fraction toward zero") << QByteArray(R"({"n":2.9})") << qint64(2) << "";
        QTest::addRow("negative fraction toward zero") << QByteArray(R"({"n":-2.9})") << qint64(-2) << "";
        QTest::addRow("text is no number") << QByteArray(R"({"n":"443"})") << qint64(0) << "R: \"n\" must be a number, not a text";
        QTest::addRow("missing") << QByteArray(R"({})") << qint64(0) << "R: \"n\" is required but missing";
        QTest::addRow("null") << QByteArray(R"({"n":null})") << qint64(0) << "R: \"n\" is required but null";
        QTest::addRow("too large") << QByteArray(R"({"n":1e300})") << qint64(0) << "R: \"n\" is out of range";
    }
    void jsonReaderFollowsTheDecodingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, number);
        QFETCH(QString, error);
        JsonReader reader(QJsonDocument::fromJson(json).object(), QStringLiteral("R"));
        QCOMPARE(reader.requiredNumber(QStringLiteral("n")), number);
        QCOMPARE(reader.error(), error);
    }

    void jsonReaderOptionalFieldsMayBeAbsentOrNull()
    {
        JsonReader reader(object(R"({"a":null,"c":true,"d":"x"})"), QStringLiteral("R"));
        QCOMPARE(reader.optionalText(QStringLiteral("a")), std::nullopt);
        QCOMPARE(reader.optionalText(QStringLiteral("b")), std::nullopt);
        QCOMPARE(reader.optionalBool(QStringLiteral("c")), std::optional<bool>(true));
        QVERIFY(reader.ok());
        QCOMPARE(reader.optionalBool(QStringLiteral("d")), std::nullopt);
        QCOMPARE(reader.error(), QStringLiteral("R: \"d\" must be a boolean, not a text"));
    }

    void addressReadsAndWritesItsJsonForm()
    {
        const auto address = Address::fromJson(object(R"({"vip":true,"name":null,"countryCode":"gb","port":443.7,"ip":"10.0.0.1","extra":1})"));
        QVERIFY2(address.ok(), qPrintable(address.error()));
        QCOMPARE(address->port, 443);
        QCOMPARE(address->name, std::nullopt);
        QCOMPARE(address->toJsonText(), QStringLiteral(R"({"ip":"10.0.0.1","port":443,"name":null,"countryCode":"gb","vip":true})"));
        QCOMPARE(address->toString(), QStringLiteral("Address{ip: 10.0.0.1, port: 443, countryCode: gb, vip: true}"));
        QCOMPARE(Address::automatic(false).toJsonText(), QStringLiteral(R"({"ip":"","port":0,"name":"FAST","countryCode":"FAST","vip":false})"));

        const auto textPort = Address::fromJson(object(R"({"ip":"a","port":"443","countryCode":"gb","vip":true})"));
        QCOMPARE(textPort.error(), QStringLiteral("Address: \"port\" must be a number, not a text"));
    }

    void everyCallerOfASharedOperationGetsItsResult()
    {
        InFlight<QString> shared;
        const auto slowly = []() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QStringLiteral("result");
        };
        QStringList results;
        const auto join = [&]() -> QCoro::Task<> { results << co_await shared.join(slowly); };
        QCoro::waitFor([&]() -> QCoro::Task<> {
            auto first = join();
            auto second = join();
            auto third = join();
            co_await first;
            co_await second;
            co_await third;
        }());
        QCOMPARE(results, QStringList({"result", "result", "result"}));
    }

    void outcomeCarriesValueOrError()
    {
        const Outcome<int> value(3);
        QVERIFY(value.ok());
        QCOMPARE(value.value(), 3);
        const auto failed = Outcome<int>::failure(QStringLiteral(" boom"));
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error(), QStringLiteral(" boom"));
        QCOMPARE(Outcome<void>::failureOf(failed).error(), QStringLiteral(" boom"));
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"

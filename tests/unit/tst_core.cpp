/*
 * Checks the client's basic building blocks one by one, without any network: start-up order,
 * hashing, JSON decoding, shared and owner-bound coroutines, outcomes and the private runtime
 * directory. Small helper types make hidden behaviour visible: holders write their construction
 * and start into one shared log, and an owner with a waiting coroutine counts how often it went
 * on. The coroutine tests depend on short real delays, so they need a running event loop and the
 * order in which waits begin and end matters. Rules with many cases are written as tables, with
 * one row per case.
 */
#include "api/Address.h"
#include "InFlight.h"
#include "JsonReader.h"
#include "Md5.h"
#include "Outcome.h"
#include "Registry.h"
#include "RuntimeDirectory.h"
#include "TaskScope.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QObject>
#include <QTest>

#include <unistd.h>

#include <stdexcept>

namespace {

// Shared by reference between the holders, so that steps of different objects end up in one
// ordered list.
struct Log
{
    QStringList lines;
};

class FirstHolder : public QObject
{
    Q_OBJECT
public:
    explicit FirstHolder(Log &log) : m_log(log) { m_log.lines << QStringLiteral("construct first"); }
    // No test calls this directly; its line in the log shows that Registry::add did.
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
    // Public so that the test can compare its address with the registered object, proving that no
    // second instance was made.
    FirstHolder &first;
};

// Never added to a registry. The lookup error is expected to contain this class name, so renaming
// it means changing that check as well.
class Unregistered : public QObject
{
    Q_OBJECT
};

// Text that does not parse gives an empty object, so a slip in a test's JSON shows up as missing
// fields.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

/** Sends `ping` only when told to; the signal a waiting owner listens for. */
class Bell : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping();
};

/** An owner whose one coroutine waits in the given way, then counts that it went on. */
class WaitingOwner
{
public:
    enum class Wait { Pause, Signal, OthersWork };

    WaitingOwner(Bell &bell, int &wentOn) : m_bell(bell), m_wentOn(wentOn) {}

    /** `frame` lives exactly as long as the coroutine. */
    QCoro::Task<> wait(Wait kind, [[maybe_unused]] std::shared_ptr<int> frame)
    {
        switch (kind) {
        case Wait::Pause:
            // Every wait goes through m_tasks, which ties it to the owner; awaiting directly would
            // leave the coroutine suspended after the owner is gone.
            co_await m_tasks.sleep(std::chrono::milliseconds(20));
            break;
        case Wait::Signal:
            co_await m_tasks.signal(&m_bell, &Bell::ping);
            break;
        case Wait::OthersWork:
            // This sleep belongs to no owner of its own, so it stands for any foreign task that is
            // wrapped in the scope.
            co_await m_tasks(QCoro::sleepFor(std::chrono::milliseconds(20)));
            break;
        }
        // Reached only if the wait ended while the owner was alive. It goes through `this`, so
        // resuming after the owner's destruction would touch freed memory. The counter itself
        // belongs to the test and outlives the owner.
        ++m_wentOn;
    }

private:
    Bell &m_bell;
    int &m_wentOn;
    // Declared last and therefore destroyed first: the waiting coroutines end while the other
    // members still exist.
    TaskScope m_tasks;
};

} // namespace

// Lets the enum serve as a column type in a test table. The macro specialises a Qt template, so it
// stands at global scope, outside the namespace above.
Q_DECLARE_METATYPE(WaitingOwner::Wait)

class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registryRunsStartUpStepsInOrderAndNamesMissingTypes()
    {
        Registry registry;
        Log log;
        auto &first = registry.add(std::make_unique<FirstHolder>(log));
        // The first holder can be looked up while the second is being built, because its add has
        // already returned.
        auto &second = registry.add(std::make_unique<SecondHolder>(log, registry.get<FirstHolder>()));
        // "start first" comes before "construct second": add runs an object's start before it
        // returns, so a later object can rely on earlier ones being started.
        QCOMPARE(log.lines, QStringList({"construct first", "start first", "construct second", "start second"}));
        QCOMPARE(&second.first, &first);
        QCOMPARE(&registry.get<SecondHolder>(), &second);

        // Written out by hand because the message is checked as well as the exception type.
        try {
            registry.get<Unregistered>();
            QFAIL("looking up an unregistered type must fail");
        } catch (const std::logic_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("Unregistered"), error.what());
        }
        // A type can be registered only once; a second add throws instead of replacing the object
        // that others already refer to.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.add(std::make_unique<FirstHolder>(log)));
    }

    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::addRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::addRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        QTest::addRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "c3fcd3d76192e4007dfb496cca67e13b";
        // Pins the encoding: this letter is the two bytes C3 A9 in UTF-8 but the single byte E9 in
        // Latin-1, which would give another digest. The ASCII rows cannot tell the two apart.
        QTest::addRow("utf-8 bytes") << QString::fromUtf8("é") << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
    }
    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The leading :: is needed because this slot has the same name as the function and would
        // hide it.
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
        // Tells truncation from rounding down: -2.9 becomes -2, where rounding down would give -3.
        QTest::addRow("negative fraction toward zero") << QByteArray(R"({"n":-2.9})") << qint64(-2) << "";
        QTest::addRow("text is no number") << QByteArray(R"({"n":"443"})") << qint64(0) << "R: \"n\" must be a number, not a text";
        QTest::addRow("missing") << QByteArray(R"({})") << qint64(0) << "R: \"n\" is required but missing";
        QTest::addRow("null") << QByteArray(R"({"n":null})") << qint64(0) << "R: \"n\" is required but null";
        // A 64-bit integer ends near 9.2e18, and converting a larger double is undefined in C++,
        // so the reader has to refuse it before converting.
        QTest::addRow("too large") << QByteArray(R"({"n":1e300})") << qint64(0) << "R: \"n\" is out of range";
    }
    void jsonReaderFollowsTheDecodingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, number);
        QFETCH(QString, error);
        JsonReader reader(QJsonDocument::fromJson(json).object(), QStringLiteral("R"));
        // A failed read returns 0 and records its reason in the reader, so 0 alone does not show
        // whether the field was good; the error has to be looked at too. "R" is the label put in
        // front of each message.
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
        // A wrong type also gives no value, just like an absent field, but it is recorded as an
        // error. Only ok() and error() tell the two cases apart.
        QCOMPARE(reader.optionalBool(QStringLiteral("d")), std::nullopt);
        QCOMPARE(reader.error(), QStringLiteral("R: \"d\" must be a boolean, not a text"));
    }

    void addressReadsAndWritesItsJsonForm()
    {
        // The keys are out of order, one is unknown and the port is a fraction: 443.7 is cut to
        // 443, and the unknown key is ignored.
        const auto address = Address::fromJson(object(R"({"vip":true,"name":null,"countryCode":"gb","port":443.7,"ip":"10.0.0.1","extra":1})"));
        QVERIFY2(address.ok(), qPrintable(address.error()));
        QCOMPARE(address->port, 443);
        QCOMPARE(address->name, std::nullopt);
        // Writing uses a fixed key order whatever the input had, and a name without a value is
        // written as null instead of being left out.
        QCOMPARE(address->toJsonText(), QStringLiteral(R"({"ip":"10.0.0.1","port":443,"name":null,"countryCode":"gb","vip":true})"));
        QCOMPARE(address->toString(), QStringLiteral("Address{ip: 10.0.0.1, port: 443, countryCode: gb, vip: true}"));
        QCOMPARE(Address::automatic(false).toJsonText(), QStringLiteral(R"({"ip":"","port":0,"name":"FAST","countryCode":"FAST","vip":false})"));

        const auto textPort = Address::fromJson(object(R"({"ip":"a","port":"443","countryCode":"gb","vip":true})"));
        QCOMPARE(textPort.error(), QStringLiteral("Address: \"port\" must be a number, not a text"));
    }

    void everyCallerOfASharedOperationGetsItsResult()
    {
        InFlight<QString> shared;
        // The delay keeps the operation running until all three callers have joined; without it,
        // it would be over before the second one came.
        const auto slowly = []() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QStringLiteral("result");
        };
        QStringList results;
        const auto join = [&]() -> QCoro::Task<> { results << co_await shared.join(slowly); };
        // waitFor blocks until the outer coroutine is done, so the temporary lambda and what it
        // captures stay alive throughout.
        QCoro::waitFor([&]() -> QCoro::Task<> {
            // A QCoro task starts running when it is called, so all three joins are under way
            // before the first is awaited. Awaiting each as it is made would run them one after
            // another, with nothing to share.
            auto first = join();
            auto second = join();
            auto third = join();
            co_await first;
            co_await second;
            co_await third;
        }());
        QCOMPARE(results, QStringList({"result", "result", "result"}));
    }

    void aSharedOperationThatThrowsFailsEveryCallerAndRunsAgain()
    {
        InFlight<QString> shared;
        int runs = 0;
        const auto failing = [&runs]() -> QCoro::Task<QString> {
            ++runs;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("the store went away");
        };
        QStringList outcomes;
        // The operation is taken by value, so it lives in the coroutine's own frame across the
        // suspension. The catch sits inside each caller, so each records the failure it received
        // itself.
        const auto join = [&](std::function<QCoro::Task<QString>()> operation) -> QCoro::Task<> {
            try {
                outcomes << co_await shared.join(std::move(operation));
            } catch (const std::runtime_error &error) {
                outcomes << QString::fromLatin1(error.what());
            }
        };
        QCoro::waitFor([&]() -> QCoro::Task<> {
            auto first = join(failing);
            auto second = join(failing);
            co_await first;
            co_await second;
        }());
        QCOMPARE(outcomes, QStringList({"the store went away", "the store went away"}));
        // Two recorded failures from one run show that the exception was shared and not produced
        // twice.
        QCOMPARE(runs, 1);
        // Nothing is left running: the next caller starts the operation and gets its result.
        const auto working = []() -> QCoro::Task<QString> { co_return QStringLiteral("result"); };
        // This operation finishes without ever suspending, so it also covers a result that is
        // ready at once. Had the failed run been kept, the old error would be the last entry.
        QCoro::waitFor(join(working));
        QCOMPARE(outcomes.last(), QStringLiteral("result"));
    }

    void anOwnerThatGoesIsNeverResumed_data()
    {
        QTest::addColumn<WaitingOwner::Wait>("wait");
        QTest::addRow("a countdown's pause") << WaitingOwner::Wait::Pause;
        QTest::addRow("a signal") << WaitingOwner::Wait::Signal;
        QTest::addRow("another object's work") << WaitingOwner::Wait::OthersWork;
    }
    void anOwnerThatGoesIsNeverResumed()
    {
        QFETCH(WaitingOwner::Wait, wait);
        Bell bell;
        int wentOn = 0;
        auto frame = std::make_shared<int>();
        auto owner = std::make_unique<WaitingOwner>(bell, wentOn);
        // The returned task is dropped on purpose: the coroutine has run up to its first wait and
        // stays suspended there, held by the owner's scope.
        owner->wait(wait, frame);
        // One reference is the test's and the other is the coroutine's parameter, so the count
        // shows whether the coroutine frame still exists.
        QCOMPARE(frame.use_count(), 2);

        owner.reset();
        // The coroutine ended with its owner: nothing of it is left to resume later.
        QCOMPARE(frame.use_count(), 1);
        // Tries to wake whatever might be left: the ping for the signal wait, and 60 ms for the
        // two waits of 20 ms.
        Q_EMIT bell.ping();
        QTest::qWait(60);
        QCOMPARE(wentOn, 0);
    }

    void anOwnerGoesOnWhenItsWaitEnds()
    {
        Bell bell;
        int wentOn = 0;
        WaitingOwner owner(bell, wentOn);
        // All three waits run at once in one owner, so its scope must hold several and end each on
        // its own. The frame pointer is not needed here and stays null.
        for (const auto wait : {WaitingOwner::Wait::Pause, WaitingOwner::Wait::Signal, WaitingOwner::Wait::OthersWork})
            owner.wait(wait, {});
        // The ping has to come after the signal wait has begun, since a signal sent earlier would
        // be missed.
        QTimer::singleShot(0, &bell, &Bell::ping);
        QTRY_COMPARE(wentOn, 3);
    }

    void outcomeCarriesValueOrError()
    {
        const Outcome<int> value(3);
        QVERIFY(value.ok());
        QCOMPARE(value.value(), 3);
        // The leading space is deliberate: it must come back unchanged, so error texts are not
        // trimmed on the way.
        const auto failed = Outcome<int>::failure(QStringLiteral(" boom"));
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error(), QStringLiteral(" boom"));
        // Carries an error over to an outcome with another value type, here from int to void.
        QCOMPARE(Outcome<void>::failureOf(failed).error(), QStringLiteral(" boom"));
    }

    void runtimeDirectoryMustBePrivate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // a part of the error text; empty: accepted
        QTest::addRow("own, 0700") << "private" << "";
        QTest::addRow("open to group and others, 0755") << "open" << "is open to other users (mode 0755 instead of 0700)";
        QTest::addRow("readable by the group, 0740") << "group" << "is open to other users (mode 0740 instead of 0700)";
        // The link's target would be accepted by itself, so the refusal shows that the link is
        // examined and not followed.
        QTest::addRow("a link to a private directory") << "link" << "is not a directory";
        QTest::addRow("a plain file") << "file" << "is not a directory";
        QTest::addRow("missing") << "missing" << "cannot be read";
        QTest::addRow("relative") << "relative" << "is not an absolute path";
        QTest::addRow("empty") << "empty" << "there is no private runtime directory";
        QTest::addRow("owned by another user") << "stranger" << "belongs to another user";
    }

    void runtimeDirectoryMustBePrivate()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // Nothing exists at this path yet. The "missing" row matches none of the branches below
        // and so is checked in just this state.
        const QString path = base.filePath(QStringLiteral("runtime"));
        // The process's umask applies to these permissions; the usual 022 leaves 0755 and 0740 as
        // they are.
        const auto makeDirectory = [&path](QFile::Permissions permissions) { return QDir().mkdir(path, permissions); };
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QString checked = path;
        if (kind == QLatin1String("private")) {
            QVERIFY(makeDirectory(ownerOnly));
        } else if (kind == QLatin1String("open")) {
            QVERIFY(makeDirectory(ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        } else if (kind == QLatin1String("group")) {
            QVERIFY(makeDirectory(ownerOnly | QFile::ReadGroup));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(makeDirectory(ownerOnly));
            checked = base.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(path, checked));
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The mode is 0700, as for the good directory, so the file type is the only reason
            // left for a refusal.
            QVERIFY(file.setPermissions(ownerOnly));
        } else if (kind == QLatin1String("relative")) {
            checked = QStringLiteral("runtime");
        } else if (kind == QLatin1String("empty")) {
            checked.clear();
        } else if (kind == QLatin1String("stranger")) {
            // Only root may give a directory away, so other users skip this row instead of failing
            // it.
            if (geteuid() != 0)
                QSKIP("handing a directory to another user needs root");
            QVERIFY(makeDirectory(ownerOnly));
            // execute returns the exit code, or a negative number if chown could not be run, so
            // comparing with 0 catches both kinds of failure.
            QCOMPARE(QProcess::execute(QStringLiteral("chown"), {"nobody", path}), 0);
        }

        const auto result = RuntimeDirectory::checkPrivate(checked);
        // Accepted rows need a branch of their own: every text contains the empty text, so the
        // check below would say nothing about them.
        if (refusal.isEmpty())
            QVERIFY2(result.ok(), qPrintable(result.error()));
        else
            QVERIFY2(!result.ok() && result.error().contains(refusal), qPrintable(result.error()));
    }
};

// Runs on a core application: timers and signals get their event loop, and no display is needed.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"

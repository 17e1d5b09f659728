/*
 * Checks the sandbox's stored records and the rules around them: trials, time shared between
 * devices and accounts, sign-in codes, sessions, request budgets and file permissions. Tests that
 * need records build their own Store, whose record classes all work on one SQLite database, so
 * what one class writes is seen by the others. Times are milliseconds since the epoch and mostly
 * passed in as arguments, so a test steps over an expiry by adding to a fixed moment instead of
 * waiting. The tests on files and directories work on temporary paths and read the modes back from
 * the file system.
 */
#include "DataDirectory.h"
#include "Delays.h"
#include "service/RequestBudget.h"
#include "store/AccountRecords.h"
#include "store/Database.h"
#include "store/DeviceRecords.h"
#include "store/Sessions.h"
#include "store/SignInCodes.h"
#include "SubscriptionGate.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <thread>

namespace {
constexpr qint64 hour = 60 * 60 * 1000;
constexpr qint64 day = 24 * hour;
// This is 2027-01-15 08:00:00 UTC. The outbox test spells the same moment out as text, so the two
// change together.
constexpr qint64 now = 1'800'000'000'000;
// The client address passed to code checks. Wrong tries are counted by client as well as by email
// address, so tests that use this constant share one client's allowance within their own database.
const QString client = QStringLiteral("127.0.0.1");

/** A fresh database in a temporary directory, with the clock held at `now`. */
struct Store
{
    // The record classes already hold a reference to the database when this body opens it. A
    // constructor cannot return a failure, so the outcome is kept in opened, which a test verifies
    // before it uses any record.
    Store()
    {
        const auto outcome = database.open(directory.filePath(QStringLiteral("test.sqlite")));
        opened = directory.isValid() && outcome.ok();
        if (!outcome)
            qWarning() << outcome.error();
    }

    // findOrAdd() creates the device with its trial, and the update then replaces the trial's
    // expiry, which allows times in the past too. A failing QVERIFY leaves only this helper: the
    // failure is recorded, but the calling test runs on.
    void setDeviceTime(const QString &uid, qint64 expiry)
    {
        QVERIFY(devices.findOrAdd(uid, now));
        QVERIFY(database.run(QStringLiteral("UPDATE subscriptions SET expiry_ms = ? WHERE uid = ?"), {expiry, uid}));
    }
    // Reads the account again after the update, because the first copy still has the old expiry.
    // Gives an empty Account if the account could not be made.
    Account accountWithTime(const QString &email, qint64 expiry)
    {
        const auto account = accounts.findOrAdd(email, now);
        database.run(QStringLiteral("UPDATE accounts SET expiry_ms = ? WHERE id = ?"), {expiry, account ? account->id : QString()});
        return account ? *accounts.findById(account->id) : Account();
    }

    // The order of these members matters. The directory comes first because the outbox path is
    // built from it, and because it is then destroyed last, after the database in it has been
    // closed. The database comes before the record classes that refer to it.
    QTemporaryDir directory;
    Database database;
    bool opened = false;
    DeviceRecords devices{database};
    AccountRecords accounts{database};
    Sessions sessions{database};
    SignInCodes codes{database, directory.filePath(QStringLiteral("outbox.txt"))};
};
} // namespace

class TestSandboxRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every test function and every data row, so the held
    // clock does not pass from one to the next.
    void init() { Clock::setSource([] { return now; }); }
    void cleanup() { Clock::setSource({}); }

    void newDeviceGetsThreeDayTrial()
    {
        Store store;
        QVERIFY(store.opened);
        const auto device = store.devices.findOrAdd(QStringLiteral("uid-1"), now);
        QVERIFY(device);
        QCOMPARE(device->startMs, now);
        // The trial runs from the first sight of the device. The calls further down ask a day
        // later and must still find this same expiry, not four days.
        QCOMPARE(device->expiryMs, now + 3 * day);
        QVERIFY(device->own);
        QVERIFY(!device->deviceUuid.isEmpty());
        QVERIFY(store.devices.hasActiveSubscription(QStringLiteral("uid-1"), now));
        // Asking again gives the same record, not a second trial.
        QCOMPARE(store.devices.findOrAdd(QStringLiteral("uid-1"), now + day)->recordId, device->recordId);
        QCOMPARE(store.devices.findOrAdd(QStringLiteral("uid-1"), now + day)->expiryMs, now + 3 * day);

        // The end takes effect at the very moment given: asked for that same millisecond, the
        // subscription is no longer active.
        QVERIFY(store.devices.endSubscription(QStringLiteral("uid-1"), now + day));
        QVERIFY(!store.devices.hasActiveSubscription(QStringLiteral("uid-1"), now + day));
        // An unknown device is reported as a failure and not added, unlike with findOrAdd().
        QVERIFY(!store.devices.endSubscription(QStringLiteral("unknown"), now));
        QVERIFY(!store.devices.hasActiveSubscription(QStringLiteral("unknown"), now));
    }

    // The questions come from a second thread while the main thread, which has the database, waits
    // in join(). ask() therefore has to return without waiting for its answer, or both threads
    // would stand still. The answers arrive only once QTRY_COMPARE runs the event loop.
    void gateAnswersRelayThreadsFromTheDatabase()
    {
        Store store;
        QVERIFY(store.opened);
        store.setDeviceTime(QStringLiteral("active"), now + day);
        // One millisecond before the held clock is enough to count as ended.
        store.setDeviceTime(QStringLiteral("ended"), now - 1);
        SubscriptionGate gate(store.devices);

        QStringList answers;
        const Qt::HANDLE mainThread = QThread::currentThreadId();
        bool answeredOnMainThread = true;
        std::thread relayThread([&] {
            for (const char *uid : {"active", "ended", "unknown"}) {
                // uid is captured by value because the loop has moved on by the time the answer
                // comes. The locals captured by reference live until the end of the test, and as
                // the callbacks run on the main thread they need no lock.
                gate.ask(uid, [&, uid](bool active) {
                    answeredOnMainThread = answeredOnMainThread && QThread::currentThreadId() == mainThread;
                    answers << QStringLiteral("%1=%2").arg(QLatin1String(uid)).arg(active);
                });
            }
        });
        relayThread.join();
        QTRY_COMPARE(answers, QStringList({"active=1", "ended=0", "unknown=0"}));
        QVERIFY(answeredOnMainThread);
    }

    // bindStatus is TimeShared as a number: in these rows 1 goes with device to account, 2 with
    // account to device and 0 with nothing shared. Qt Test compares the type of each value with
    // its column, so a plain 0 has to be written as qint64(0).
    void bindSharesTheLongerTime_data()
    {
        QTest::addColumn<qint64>("deviceExpiry");
        QTest::addColumn<qint64>("accountExpiry");
        QTest::addColumn<int>("bindStatus");
        QTest::addColumn<qint64>("deviceExpiryAfter");
        QTest::addColumn<bool>("deviceOwnAfter");
        QTest::addColumn<qint64>("accountExpiryAfter");

        QTest::addRow("trial device, account without time: device to account")
            << now + 3 * day << qint64(0) << 1 << now + 3 * day << true << now + 3 * day;
        // The device takes over the account's ten days and no longer counts as owning its time.
        // That mark decides later whether the time leaves with the device.
        QTest::addRow("ended device, account with time: account to device")
            << now - day << now + 10 * day << 2 << now + 10 * day << false << now + 10 * day;
        QTest::addRow("device with less time than the account: account to device")
            << now + day << now + 10 * day << 2 << now + 10 * day << false << now + 10 * day;
        // A tie moves nothing, so the device still owns its time; only a strictly longer time is
        // shared.
        QTest::addRow("equal time: nothing shared")
            << now + 5 * day << now + 5 * day << 0 << now + 5 * day << true << now + 5 * day;
        // The device's expiry is the later one, but it is past as well. Time that has run out is
        // not shared, so both values stay as they were.
        QTest::addRow("neither has time: nothing shared")
            << now - day << now - 2 * day << 0 << now - day << true << now - 2 * day;
    }

    void bindSharesTheLongerTime()
    {
        QFETCH(qint64, deviceExpiry);
        QFETCH(qint64, accountExpiry);
        Store store;
        QVERIFY(store.opened);
        store.setDeviceTime(QStringLiteral("uid-1"), deviceExpiry);
        const Account account = store.accountWithTime(QStringLiteral("a@example.test"), accountExpiry);

        // Name and account are set in every row, whether or not time is shared. After this call
        // the two expiries are equal or both past, which is why the repeated bind below finds
        // nothing to share.
        const auto shared = store.accounts.bind(account.id, QStringLiteral("uid-1"), QStringLiteral("Desk"), now);
        QVERIFY(shared);
        QTEST(int(*shared), "bindStatus");
        const auto device = store.devices.find(QStringLiteral("uid-1"));
        QTEST(device->expiryMs, "deviceExpiryAfter");
        QTEST(device->own, "deviceOwnAfter");
        QCOMPARE(device->name, QStringLiteral("Desk"));
        QCOMPARE(device->accountId, account.id);
        QTEST(store.accounts.findById(account.id)->expiryMs, "accountExpiryAfter");

        // Binding the same device to the same account again shares nothing more.
        QCOMPARE(store.accounts.bind(account.id, QStringLiteral("uid-1"), QStringLiteral("Desk"), now), TimeShared::Nothing);
    }

    // Follows one account through its life. It starts with ten days and lends them to the
    // borrower, whose own time has ended. The owner then brings twenty days, which raise the
    // account and the borrower along with it. After that the borrower leaves, and at last the
    // account is removed while the owner is still bound.
    void sharedTimeFollowsTheAccountAndEndsWhenTheDeviceLeaves()
    {
        Store store;
        QVERIFY(store.opened);
        const Account account = store.accountWithTime(QStringLiteral("a@example.test"), now + 10 * day);
        store.setDeviceTime(QStringLiteral("borrower"), now - day);
        store.setDeviceTime(QStringLiteral("owner"), now + 20 * day);
        // The borrower has to be bound first: only then can the owner's longer time show that it
        // also reaches devices already using the account's time.
        QCOMPARE(store.accounts.bind(account.id, QStringLiteral("borrower"), QStringLiteral("B"), now), TimeShared::AccountToDevice);
        QCOMPARE(store.accounts.bind(account.id, QStringLiteral("owner"), QStringLiteral("O"), now), TimeShared::DeviceToAccount);

        // The owner lifted the account, and with it the device that uses the account's time.
        QCOMPARE(store.devices.find(QStringLiteral("borrower"))->expiryMs, now + 20 * day);
        QCOMPARE(store.devices.boundTo(account.id).size(), 2);

        // Borrowed time stops at the moment of leaving: the expiry falls from twenty days to the
        // one day passed here. The second call finds no binding and reports false.
        QVERIFY(store.accounts.unbind(account.id, QStringLiteral("borrower"), now + day));
        QVERIFY(!store.accounts.unbind(account.id, QStringLiteral("borrower"), now + day));
        const auto borrower = store.devices.find(QStringLiteral("borrower"));
        QCOMPARE(borrower->expiryMs, now + day);
        QVERIFY(!borrower->accountId);

        // Started before the account is removed, to show that the removal ends its sessions too.
        // Without a live session the later lookup would prove nothing.
        const auto token = store.sessions.start(account.id, QStringLiteral("owner"), now);
        QVERIFY(token);
        // Removal also unbinds the devices. The owner keeps its twenty days because it brought
        // them itself, whereas the borrower lost its time on leaving.
        QVERIFY(store.accounts.remove(*store.accounts.findById(account.id), now + day));
        QVERIFY(!store.accounts.findById(account.id));
        QVERIFY(!store.sessions.accountFor(token->toLatin1(), QStringLiteral("owner"), now + day));
        const auto owner = store.devices.find(QStringLiteral("owner"));
        QCOMPARE(owner->expiryMs, now + 20 * day);  // its own time stays with it
        QVERIFY(!owner->accountId);
    }

    void signInCodeRules_data()
    {
        QTest::addColumn<int>("wrongTriesFirst");
        QTest::addColumn<qint64>("checkedAfterMs");
        QTest::addColumn<int>("result");

        QTest::addRow("right code at once") << 0 << qint64(0) << int(SignInCodes::Check::Accepted);
        QTest::addRow("right code after four wrong tries") << 4 << qint64(0) << int(SignInCodes::Check::Accepted);
        // The fifth wrong try uses the code up, so the right one now gets NoCode and not Wrong.
        QTest::addRow("right code after five wrong tries") << 5 << qint64(0) << int(SignInCodes::Check::NoCode);
        // A code lives for 600000 ms: at 599999 it is accepted, at 600000 it is gone. Subtracting
        // a qint64 gives the whole expression the column's type.
        QTest::addRow("right code just before ten minutes") << 0 << 10 * 60 * 1000 - qint64(1) << int(SignInCodes::Check::Accepted);
        QTest::addRow("right code after ten minutes") << 0 << qint64(10 * 60 * 1000) << int(SignInCodes::Check::NoCode);
    }

    void signInCodeRules()
    {
        QFETCH(int, wrongTriesFirst);
        QFETCH(qint64, checkedAfterMs);
        Store store;
        QVERIFY(store.opened);
        const QString email = QStringLiteral("a@example.test");
        const auto code = store.codes.issue(email, now);
        QVERIFY2(code.ok(), qPrintable(code.error()));
        QVERIFY(code->size() == 6 && code->toInt() >= 0);

        // Any six digits can be drawn, so a fixed wrong code could turn out to be the right one.
        // The second choice is used in just that case.
        const QString wrong = code.value() == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
        for (int i = 0; i < wrongTriesFirst; ++i) {
            const auto check = store.codes.check(email, client, wrong, now);
            QCOMPARE(check.result, SignInCodes::Check::Wrong);
            // The count already includes the try just made: with five tries, the first wrong one
            // reports 4 and the fifth reports 0.
            QCOMPARE(check.triesLeft, SignInCodes::maxTries - i - 1);
        }
        QTEST(int(store.codes.check(email, client, code.value(), now + checkedAfterMs).result), "result");
        // Whatever happened, the code cannot be used (again).
        QCOMPARE(store.codes.check(email, client, code.value(), now + checkedAfterMs).result, SignInCodes::Check::NoCode);
    }

    void newCodeReplacesTheOldAndBothReachTheOutbox()
    {
        Store store;
        QVERIFY(store.opened);
        const QString first = store.codes.issue(QStringLiteral("a@example.test"), now).value_or({});
        QString second = store.codes.issue(QStringLiteral("a@example.test"), now).value_or({});
        for (int i = 0; i < 10 && second == first; ++i)  // one in a million draws the same code
            second = store.codes.issue(QStringLiteral("a@example.test"), now).value_or({});
        QVERIFY(!first.isEmpty() && !second.isEmpty() && second != first);
        // The address has a live code, the second one, so the replaced code is merely Wrong. The
        // address in the next check was never sent a code and gets NoCode, even though the code
        // itself is live elsewhere.
        QCOMPARE(store.codes.check(QStringLiteral("a@example.test"), client, first, now).result, SignInCodes::Check::Wrong);
        QCOMPARE(store.codes.check(QStringLiteral("b@example.test"), client, second, now).result, SignInCodes::Check::NoCode);

        QFile outbox(store.directory.filePath(QStringLiteral("outbox.txt")));
        QVERIFY(outbox.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = outbox.readAll().split('\n');
        // Each code adds one line with a line feed at its end, so two codes split into two lines
        // and an empty rest. There may be more if the second code had to be drawn again.
        QVERIFY(lines.size() >= 3 && lines.last().isEmpty());
        const QList<QByteArray> fields = lines[0].split('\t');
        QCOMPARE(fields.size(), 3);
        // The first field is the time of issue in UTC with milliseconds, here the constant now;
        // the address and the code follow after tabs.
        QCOMPARE(fields[0], QByteArray("2027-01-15T08:00:00.000Z"));
        QCOMPARE(fields[1], QByteArray("a@example.test"));
        QCOMPARE(QString::fromLatin1(fields[2]), first);
    }

    void sessionTokensAreRandomAndStoredOnlyAsDigests()
    {
        Store store;
        QVERIFY(store.opened);
        const auto account = store.accounts.findOrAdd(QStringLiteral("a@example.test"), now);
        const auto first = store.sessions.start(account->id, QStringLiteral("uid-1"), now);
        // A second session for the same account and device does not replace the first: both tokens
        // work until one is ended below.
        const auto second = store.sessions.start(account->id, QStringLiteral("uid-1"), now);
        QVERIFY(first && second && first != second);
        QVERIFY(first->size() >= 43);
        const QString uid = QStringLiteral("uid-1");
        QCOMPARE(store.sessions.accountFor(first->toLatin1(), uid, now), account->id);
        QVERIFY(!store.sessions.accountFor(QByteArray(), uid, now));
        // A valid token with one character added must fail, so the whole token has to match and
        // not just its beginning.
        QVERIFY(!store.sessions.accountFor(first->toLatin1() + 'x', uid, now));

        // Looks at the stored column itself, since a lookup through Sessions would succeed just as
        // well if the tokens were kept in plain text.
        auto stored = store.database.select(QStringLiteral("SELECT token_sha256 FROM sessions"));
        while (stored && stored->next())
            QVERIFY(stored->value(0).toString() != first && stored->value(0).toString() != second);

        // Ends just the session of this token; the other one on the same device goes on.
        store.sessions.end(first->toLatin1());
        QVERIFY(!store.sessions.accountFor(first->toLatin1(), uid, now));
        QCOMPARE(store.sessions.accountFor(second->toLatin1(), uid, now), account->id);
    }

    void wrongTriesAcrossCodesAreCappedPerHour()
    {
        Store store;
        QVERIFY(store.opened);
        const QString email = QStringLiteral("a@example.test");
        // Fresh codes bring no fresh guesses: the tries of two codes spend this client's hour.
        for (int i = 0; i < SignInCodes::maxWrongTriesPerClientHour; ++i) {
            // Five wrong tries use up a code, so a new one is issued at tries 0 and 5. Without it
            // the sixth try would get NoCode instead of Wrong and the cap would not be reached.
            if (i % SignInCodes::maxTries == 0)
                QVERIFY(store.codes.issue(email, now + i));
            // This text is not six digits long, so it cannot match a drawn code.
            QCOMPARE(store.codes.check(email, client, QStringLiteral("wrong"), now + i).result, SignInCodes::Check::Wrong);
        }
        const auto right = store.codes.issue(email, now + 100);
        QVERIFY(right);
        // Even the right code is refused once ten wrong tries are counted, so guessing cannot go
        // on in the hope of a lucky hit.
        QCOMPARE(store.codes.check(email, client, right.value(), now + 100).result, SignInCodes::Check::TooManyTries);

        // Another address is not held back.
        const auto other = store.codes.issue(QStringLiteral("b@example.test"), now + 100);
        QCOMPARE(store.codes.check(QStringLiteral("b@example.test"), client, other.value(), now + 100).result, SignInCodes::Check::Accepted);

        // Once the first wrong tries are an hour old, the address may try again.
        const auto later = store.codes.issue(email, now + hour + 1);
        // The try made at now is more than an hour old, which brings the count below the cap. A
        // new code is needed as well, because the one from now + 100 has outlived its ten minutes.
        QCOMPARE(store.codes.check(email, client, later.value(), now + hour + 1).result, SignInCodes::Check::Accepted);
    }

    void oneClientsGuessesDoNotLockOutTheOwnerElsewhere_data()
    {
        QTest::addColumn<int>("guessingClients");
        QTest::addColumn<bool>("ownerIsAGuesser");
        QTest::addColumn<int>("result");
        QTest::addRow("the owner at another client address signs in") << 1 << false << int(SignInCodes::Check::Accepted);
        QTest::addRow("the guessing client is held back") << 1 << true << int(SignInCodes::Check::TooManyTries);
        QTest::addRow("two guessing clients still leave the owner in") << 2 << false << int(SignInCodes::Check::Accepted);
        // Besides the cap for each client there is one for the email address over all clients. The
        // division gives the number of clients that fill it: three with ten tries each make
        // thirty, after which even a client that never guessed is refused.
        QTest::addRow("guesses from three clients hold the address for all")
            << SignInCodes::maxWrongTriesPerHour / SignInCodes::maxWrongTriesPerClientHour << false << int(SignInCodes::Check::TooManyTries);
    }

    void oneClientsGuessesDoNotLockOutTheOwnerElsewhere()
    {
        QFETCH(int, guessingClients);
        QFETCH(bool, ownerIsAGuesser);
        Store store;
        QVERIFY(store.opened);
        const QString email = QStringLiteral("owner@example.test");
        // Runs on across the guessing clients and doubles as the clock offset, so each try is a
        // millisecond later than the one before and a new code comes after every five tries,
        // whoever makes them.
        int guesses = 0;
        for (int guesser = 0; guesser < guessingClients; ++guesser) {
            const QString address = QStringLiteral("10.0.0.%1").arg(guesser + 1);
            for (int i = 0; i < SignInCodes::maxWrongTriesPerClientHour; ++i, ++guesses) {
                if (guesses % SignInCodes::maxTries == 0) // the guesser asks for codes, five tries each
                    QVERIFY(store.codes.issue(email, now + guesses));
                QCOMPARE(store.codes.check(email, address, QStringLiteral("wrong"), now + guesses).result, SignInCodes::Check::Wrong);
            }
            // The last code is used up as well at this point, yet the answer is TooManyTries and
            // not NoCode: the cap is looked at before the code.
            QCOMPARE(store.codes.check(email, address, QStringLiteral("wrong"), now + guesses).result, SignInCodes::Check::TooManyTries);
        }
        const auto right = store.codes.issue(email, now + guesses);
        QVERIFY2(right.ok(), qPrintable(right.error()));
        const QString owner = ownerIsAGuesser ? QStringLiteral("10.0.0.1") : QStringLiteral("192.0.2.7");
        QTEST(int(store.codes.check(email, owner, right.value(), now + guesses).result), "result");
    }

    void dataFilesAreOwnerOnlyWhateverTheDirectory_data()
    {
        QTest::addColumn<bool>("leftOpenBefore");
        QTest::addRow("made now") << false;
        QTest::addRow("left 0644 by an older sandbox") << true;
    }

    void dataFilesAreOwnerOnlyWhateverTheDirectory()
    {
        QFETCH(bool, leftOpenBefore);
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        // QTemporaryDir makes its directory owner-only, which would hide the files whatever their
        // own modes. Opening it up leaves protection to the file modes alone.
        QCOMPARE(::chmod(QFile::encodeName(directory.path()).constData(), 0755), 0);
        const QString databasePath = directory.filePath(QStringLiteral("sandbox.sqlite"));
        const QString outboxPath = directory.filePath(QStringLiteral("outbox.txt"));
        // With this mask a file created in the ordinary way gets 0644, so a result of 0600 must
        // come from the code under test and not from a strict mask in the caller's shell.
        const mode_t umaskBefore = ::umask(022);
        // Leaves both files empty and readable by others, so opening them has to tighten the mode
        // and not just create files with the right one. SQLite takes an empty file as a new
        // database.
        if (leftOpenBefore) {
            for (const QString &path : {databasePath, outboxPath}) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            }
        }
        {
            // The block closes the database before the directory is listed. Issuing and checking a
            // code first makes sure that both the outbox and the database have been written to.
            Database database;
            const auto opened = database.open(databasePath);
            QVERIFY2(opened.ok(), qPrintable(opened.error()));
            SignInCodes codes(database, outboxPath);
            QVERIFY(codes.issue(QStringLiteral("a@example.test"), now));
            QCOMPARE(codes.check(QStringLiteral("a@example.test"), client, QStringLiteral("wrong"), now).result, SignInCodes::Check::Wrong);
        }
        ::umask(umaskBefore);
        // Lists the directory instead of naming the files, so any further file left beside the
        // database is held to the same mode. The check after it keeps the loop from passing on an
        // empty list.
        const QStringList files = QDir(directory.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(files.contains(QStringLiteral("outbox.txt")) && files.contains(QStringLiteral("sandbox.sqlite")));
        for (const QString &name : files) {
            struct stat status{};
            QCOMPARE(::stat(QFile::encodeName(directory.filePath(name)).constData(), &status), 0);
            // The mask drops the file type bits and keeps the permissions.
            QCOMPARE(int(status.st_mode & 0777), 0600);
        }
    }

    // The reported number is the smaller of two allowances. Eight wrong tries are spent over two
    // codes, and a ninth is made on a third code: that code would leave 5 - 1 = 4, the client's
    // hour leaves 10 - 9 = 1, so 1 is reported.
    void wrongTriesLeftCountTheHoursCap()
    {
        Store store;
        QVERIFY(store.opened);
        const QString email = QStringLiteral("a@example.test");
        for (int i = 0; i < SignInCodes::maxTries + 3; ++i) {
            if (i % SignInCodes::maxTries == 0)
                QVERIFY(store.codes.issue(email, now));
            store.codes.check(email, client, QStringLiteral("wrong"), now);
        }
        QVERIFY(store.codes.issue(email, now));
        // Two wrong tries of the hour remain, though the new code alone would allow five.
        QCOMPARE(store.codes.check(email, client, QStringLiteral("wrong"), now).triesLeft, 1);
    }

    void sessionsServeOnlyTheirDeviceAndEnd()
    {
        Store store;
        QVERIFY(store.opened);
        const auto account = store.accounts.findOrAdd(QStringLiteral("a@example.test"), now);
        const QString uid = QStringLiteral("uid-1");
        const QByteArray token = store.sessions.start(account->id, uid, now)->toLatin1();
        // Added directly to now, so the lifetime has to be counted in milliseconds.
        const qint64 lifetime = Sessions::lifetime.count();

        QCOMPARE(store.sessions.accountFor(token, uid, now + lifetime - 1), account->id);
        QVERIFY(!store.sessions.accountFor(token, QStringLiteral("uid-2"), now));
        // The lifetime is exclusive: one millisecond earlier the session still served. This lookup
        // also removes the expired session, so the checks that need it alive must come before.
        QVERIFY(!store.sessions.accountFor(token, uid, now + lifetime));
        // An expired session is gone for good, whatever the clock says next.
        QVERIFY(!store.sessions.accountFor(token, uid, now));
    }

    void endingADevicesSessionsKeepsTheAskingOne()
    {
        Store store;
        QVERIFY(store.opened);
        const auto account = store.accounts.findOrAdd(QStringLiteral("a@example.test"), now);
        const auto otherAccount = store.accounts.findOrAdd(QStringLiteral("b@example.test"), now);
        const QString asker = QStringLiteral("asker"), unbound = QStringLiteral("unbound");
        const QByteArray askerToken = store.sessions.start(account->id, asker, now)->toLatin1();
        // Two sessions on the device show that all of them end, not just the first one found.
        const QByteArray unboundTokens[] = {store.sessions.start(account->id, unbound, now)->toLatin1(),
                                            store.sessions.start(account->id, unbound, now)->toLatin1()};
        const QByteArray elsewhere = store.sessions.start(otherAccount->id, unbound, now)->toLatin1();

        // The last argument is the token to spare. Account and device must both match for a
        // session to end, so the asker's own session and the other account's session on the same
        // device go on.
        QVERIFY(store.sessions.endForDevice(account->id, unbound, askerToken));
        for (const QByteArray &token : unboundTokens)
            QVERIFY(!store.sessions.accountFor(token, unbound, now));
        QCOMPARE(store.sessions.accountFor(askerToken, asker, now), account->id);
        QCOMPARE(store.sessions.accountFor(elsewhere, unbound, now), otherAccount->id);

        // A device that unbinds itself keeps the session it asked with.
        QVERIFY(store.sessions.endForDevice(account->id, asker, askerToken));
        QCOMPARE(store.sessions.accountFor(askerToken, asker, now), account->id);
    }

    void requestBudgetsSlideWithTime()
    {
        // Three requests in any fifteen minutes, counted separately for each key. The requests of
        // a at minutes 0, 1 and 2 fill its budget, while b at minute 3 still has all of its own.
        RequestBudget budget(3, std::chrono::minutes(15));
        constexpr qint64 minute = 60 * 1000;
        for (int i = 0; i < 3; ++i)
            QVERIFY(budget.take(QStringLiteral("a"), now + i * minute));
        QVERIFY(!budget.take(QStringLiteral("a"), now + 3 * minute));
        QVERIFY(budget.take(QStringLiteral("b"), now + 3 * minute));
        // A refused request is not counted: the first one's slot frees fifteen minutes after it.
        QVERIFY(!budget.take(QStringLiteral("a"), now + 15 * minute - 1));
        // The request of minute 0 leaves the window exactly now. The one taken here fills the slot
        // again, next to those of minutes 1 and 2, so the next is refused.
        QVERIFY(budget.take(QStringLiteral("a"), now + 15 * minute));
        QVERIFY(!budget.take(QStringLiteral("a"), now + 15 * minute));
    }

    // An existing directory may be shared with others on purpose, so its mode is left alone. The
    // mode before is not used in the row where the directory is missing.
    void dataDirectoryModeIsSetOnlyWhenMade_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("modeBefore");
        QTest::addColumn<int>("modeAfter");
        QTest::addRow("missing: made owner-only") << false << 0 << 0700;
        QTest::addRow("existing, open to all: left open") << true << 0755 << 0755;
        QTest::addRow("existing, shared like /tmp: left shared") << true << 01777 << 01777;
    }

    void dataDirectoryModeIsSetOnlyWhenMade()
    {
        QFETCH(bool, exists);
        QFETCH(int, modeBefore);
        QFETCH(int, modeAfter);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        // The parent does not exist either, so the missing case also needs the directories on the
        // way to be made.
        const QString path = base.filePath(QStringLiteral("parent/data"));
        if (exists) {
            QVERIFY(QDir().mkpath(path));
            // Set explicitly, because the mode that mkpath() gives depends on the process's umask.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(modeBefore)), 0);
        }
        const auto prepared = prepareDataDir(path);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error()));
        QCOMPARE(prepared.value(), path);
        struct stat status{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Four octal digits, so that the sticky bit of 01777 is compared too; a mask of 0777 would
        // lose it.
        QCOMPARE(int(status.st_mode & 07777), modeAfter);
    }

    void dataDirectoryInTheWayOfAFileIsRefused()
    {
        QTemporaryDir base;
        QFile file(base.filePath(QStringLiteral("data")));
        // Opening for writing creates the file, so the path is taken by something that is not a
        // directory. The error must name that path.
        QVERIFY(file.open(QIODevice::WriteOnly));
        const auto prepared = prepareDataDir(file.fileName());
        QVERIFY(!prepared.ok());
        QCOMPARE(prepared.error(), QStringLiteral("cannot create the data directory ") + file.fileName());
    }
};

// Runs the tests under a QCoreApplication: no display is needed, but there is an event loop for
// the gate's answers.
QTEST_GUILESS_MAIN(TestSandboxRecords)
#include "tst_sandbox_records.moc"

/*
 * Runs ProcessPingRunner against a shell script that takes the place of the ping tool, and checks
 * the command line it gets, the events that come back and how long the process lives. A test sets
 * the script's pace through the environment, starts a Run, and waits for the script's ".pid" file
 * before it looks at the process or stops it. Environment, delay scale and files outlive a single
 * test, so init() puts them back each time. The last test pings loopback addresses with the real
 * tool.
 */
#include "PingEventText.h"
#include "support/Await.h"

#include "Delays.h"
#include "TaskScope.h"
#include "servers/PingProbe.h"
#include "servers/ProcessPingRunner.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

const QString standIn = QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/ping-standin.sh");

/** One run of the stand-in, its events gathered. */
struct Run
{
    // Null when the runner refuses to start; stop() must not be called then.
    std::unique_ptr<PingRun> run;
    QList<PingEvent> events;

    // The lambda captures `this`, so a Run must stay where it was built: after a move, events
    // would still go to the old object. Tests that need several therefore hold them by pointer.
    Run(PingRunner &runner, const QString &host, int count) : run(runner.start(host, count))
    {
        if (run)
            QObject::connect(run.get(), &PingRun::event, run.get(), [this](const PingEvent &event) { events << event; });
    }
    void stop() { QCoro::waitFor(run->stop()); }
};

/** The process exists, not yet reaped by its parent. */
bool isRunning(pid_t pid)
{
    // Signal 0 only checks that the pid exists, and an error other than ESRCH, such as EPERM,
    // still means it does. Pid 0 would address the test's own process group and count as running.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

QString readText(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one both read as empty text, so callers can simply poll until
    // there is some.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestPingProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_argsFile = m_dir.filePath(QStringLiteral("args"));
        // A ".pid" file left from the previous test would end the next wait at once, with the
        // wrong pid.
        QFile::remove(m_argsFile);
        QFile::remove(m_argsFile + QStringLiteral(".pid"));
        qputenv("PING_STANDIN_ARGS", m_argsFile.toUtf8());
        // Later tests set a pace of 30, which would otherwise carry over.
        qputenv("PING_STANDIN_PACE", "0");
        Delays::setScale(1.0);
    }

    void standInOutputBecomesEvents_data()
    {
        QTest::addColumn<PingOutputStyle>("style");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("events");
        // The count of 3 becomes "-c 3" here but "-n 3" on Windows, where the one-second timeout
        // is also written as 1000 milliseconds.
        QTest::addRow("linux") << PingOutputStyle::iputils << "linux-replies"
                               << QStringList{"-4", "-n", "-O", "-c", "3", "-W", "1", "-t", "255", "linux-replies"}
                               << QStringList{"reply 0.542", "reply 12.9", "error no answer yet for icmp_seq=3",
                                              "failed reply Destination Host Unreachable", "summary"};
        QTest::addRow("windows") << PingOutputStyle::windows << "windows-replies"
                                 << QStringList{"-w", "1000", "-i", "255", "-4", "-n", "3", "windows-replies"}
                                 << QStringList{"reply 0", "reply 12", "error Request timed out.",
                                                "failed reply Destination host unreachable.", "summary"};
    }

    void standInOutputBecomesEvents()
    {
        QFETCH(PingOutputStyle, style);
        QFETCH(QString, host);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, events);
        qputenv("PING_STANDIN_PACE", "0.01");
        ProcessPingRunner runner({standIn, style});
        Run run(runner, host, 3);
        QVERIFY(run.run);
        // The stand-in prints its whole output and ends by itself.
        QTRY_VERIFY(!readText(m_argsFile + QStringLiteral(".pid")).isEmpty());
        // An ended child still has its pid until its parent reaps it, so this passes only after
        // the runner has done so.
        QTRY_VERIFY(!isRunning(readText(m_argsFile + QStringLiteral(".pid")).trimmed().toInt()));
        run.stop();
        QCOMPARE(describeAll(run.events), events);
        QCOMPARE(readText(m_argsFile).split(u'\n', Qt::SkipEmptyParts), arguments);
    }

    void stopInterruptsAndWaitsForTheLastOutput()
    {
        qputenv("PING_STANDIN_PACE", "30");
        ProcessPingRunner runner({standIn, PingOutputStyle::iputils});
        Run run(runner, QStringLiteral("linux-replies"), 3);
        QTRY_VERIFY(!readText(m_argsFile + QStringLiteral(".pid")).isEmpty());
        // The banner line reports nothing; the interrupted tool still writes its statistics,
        // and they have arrived when the stop completes.
        run.stop();
        QCOMPARE(describeAll(run.events), QStringList{"summary"});
        // Stopping a run that has already ended must complete too.
        run.stop();
    }

    void stubbornRunIsKilled()
    {
        Delays::setScale(0.2);
        ProcessPingRunner runner({standIn, PingOutputStyle::iputils});
        Run run(runner, QStringLiteral("stubborn"), 3);
        QTRY_VERIFY(!readText(m_argsFile + QStringLiteral(".pid")).isEmpty());
        // Read before the stop, so that the same process can be looked up afterwards.
        const pid_t pid = readText(m_argsFile + QStringLiteral(".pid")).trimmed().toInt();
        QVERIFY(pid > 0);
        run.stop();
        // Checked without a retry: the process must be gone by the time stop() completes.
        QVERIFY(!isRunning(pid));
    }

    void runsBeyondTheCapStartNothingUntilOneIsGone()
    {
        qputenv("PING_STANDIN_PACE", "30");
        ProcessPingRunner runner({standIn, PingOutputStyle::iputils}, 2);
        std::vector<std::unique_ptr<Run>> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(std::make_unique<Run>(runner, QStringLiteral("linux-replies"), 3));
        QVERIFY(runs[0]->run && runs[1]->run);
        // With a cap of 2, the third start gives null and does not queue.
        QVERIFY(!runs[2]->run);

        runs[0]->stop();
        runs[0].reset();
        Run next(runner, QStringLiteral("linux-replies"), 3);
        QVERIFY(next.run);
        next.stop();
        runs[1]->stop();
    }

    void unsafeHostStartsNoProcess_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addRow("option") << "-c1";
        QTest::addRow("command") << "linux-replies;touch pwned";
        QTest::addRow("substitution") << "$(touch pwned)";
        QTest::addRow("space") << "linux-replies -f";
        QTest::addRow("empty") << "";
    }

    void unsafeHostStartsNoProcess()
    {
        QFETCH(QString, host);
        ProcessPingRunner runner({standIn, PingOutputStyle::iputils});
        // Must come before start(); Qt Test also fails the test if the expected warning never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not pinging")));
        QVERIFY(!runner.start(host, 3));
        QVERIFY(!QFile::exists(m_argsFile));
    }

    void missingToolGivesNoEvents()
    {
        ProcessPingRunner runner({m_dir.filePath(QStringLiteral("no-such-ping")), PingOutputStyle::iputils});
        Run run(runner, QStringLiteral("127.0.0.1"), 3);
        // A tool that cannot be launched still gives a run, unlike a refused host, and that run
        // just stays silent.
        QVERIFY(run.run);
        QTest::qWait(50);
        run.stop();
        QVERIFY(run.events.isEmpty());
    }

    void realProbeOfLoopbackAddresses()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty())
            QSKIP("no ping tool on this system");
        ProcessPingRunner runner;
        const QList<Address> servers{{QStringLiteral("127.0.0.1"), 443, {}, QStringLiteral("GB"), false},
                                     {QStringLiteral("127.0.0.2"), 443, {}, QStringLiteral("US"), false},
                                     {QStringLiteral("127.0.0.3"), 443, {}, QStringLiteral("FR"), false}};
        TaskScope tasks;
        const QList<PingInfo> results = await(runPingProbe(runner, tasks, servers, 1));
        QCOMPARE(results.size(), 3);
        for (const PingInfo &result : results) {
            QVERIFY2(result.receiveNum >= 1, qPrintable(result.toString()));
            QVERIFY2(result.averageRtt() >= 0 && result.averageRtt() < 1000, qPrintable(result.toString()));
        }
    }

private:
    // One directory serves every test in the class.
    QTemporaryDir m_dir;
    QString m_argsFile;
};

QTEST_GUILESS_MAIN(TestPingProcess)
#include "tst_pingprocess.moc"

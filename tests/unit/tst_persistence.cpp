#include "support/Await.h"
#include "device/KeychainStore.h"
#include "device/SettingsStore.h"
#include "servers/SelectedServerController.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

/**
 * Nothing the client was told to keep is lost when it dies without warning: a child client
 * changes something and is killed with SIGKILL right after, and a new one reads the change.
 */
class TestPersistence : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString prefsPath() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

    /** Runs the child until it prints its line, then kills it; the line. */
    QString runAndKill(const QStringList &arguments)
    {
        QProcess child;
        child.start(QStringLiteral(TARNWICK_PERSISTENCE_CHILD), QStringList{prefsPath()} + arguments);
        if (!child.waitForStarted() || !child.waitForReadyRead(10000))
            return QStringLiteral("no answer");
        const QString line = QString::fromUtf8(child.readLine()).trimmed();
        child.kill(); // SIGKILL: no destructor, no exit handler
        child.waitForFinished();
        return line;
    }

private Q_SLOTS:
    void aSelectionIsOnDiskRightAfterItWasMade()
    {
        QCOMPARE(runAndKill({"select"}), QStringLiteral("selected"));
        KeychainStore secrets;
        SettingsStore store(std::make_unique<QSettings>(prefsPath(), QSettings::IniFormat), secrets);
        SelectedServerController selection(store);
        selection.start();
        QCOMPARE(selection.selected().toString(), QStringLiteral("Address{ip: 10.1.2.3, port: 443, countryCode: NO, vip: false}"));
    }

    void aTokenSurvivesTheClientsDeathRightAfterSignIn()
    {
        const QString token = QStringLiteral("tok-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString answer = runAndKill({"token", token});
        if (answer.startsWith(QStringLiteral("failed")))
            QSKIP(qPrintable(QStringLiteral("no usable Secret Service (scripts/test provides one): ") + answer));
        QCOMPARE(answer, QStringLiteral("stored"));
        KeychainStore secrets;
        SettingsStore store(std::make_unique<QSettings>(prefsPath(), QSettings::IniFormat), secrets);
        QCOMPARE(await(store.token()), token);
        store.forgetToken();
    }
};

QTEST_GUILESS_MAIN(TestPersistence)
#include "tst_persistence.moc"

#include "SandboxProcess.h"
#include "support/AccessibleControls.h"
#include "support/ClientFixture.h"
#include "navigation/Navigator.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "servers/ServerController.h"

#include <QAccessible>
#include <QTest>

using AccessibleControls::focusedName;
using AccessibleControls::tabTo;

/** A user without a pointer: connects, picks a server and signs in with keys alone, against the real sandbox. */
class TestE2eKeyboard : public QObject
{
    Q_OBJECT

    SandboxProcess m_sandbox;

    static Navigator &navigator() { return Registry::instance().get<Navigator>(); }

    /** Presses a key on whatever has the focus. */
    static void press(ClientFixture &client, Qt::Key key) { QTest::keyClick(client.window, key); }

private Q_SLOTS:
    void initTestCase()
    {
        QAccessible::setActive(true); // the focused control's name is read as a screen reader would
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
    }

    void everythingByKeyboard()
    {
        ClientFixture client(QStringLiteral("en_US"), m_sandbox.siteRoot());
        Delays::setScale(0.1); // the sandbox needs a request's time limit to store a sign-in
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QVERIFY(client.showWindow());
        QTRY_COMPARE_WITH_TIMEOUT(navigator().topScreen(), Navigator::Screen::Main, 10000);
        QVERIFY(client.settle());
        QTRY_VERIFY_WITH_TIMEOUT(Registry::instance().get<ServerController>().hasServers(), 15000);

        // Connect: Space on the big button, which says what it shows.
        QVERIFY(tabTo(client.window, QStringLiteral("Waiting to connect")));
        press(client, Qt::Key_Space);
        QCOMPARE(client.text("connectLabel"), QStringLiteral("Connecting..."));
        QTRY_VERIFY_WITH_TIMEOUT(client.tunnelService.methods().contains(QStringLiteral("start")), 10000);

        // Open the location screen and pick the first concrete server.
        QVERIFY(tabTo(client.window, QStringLiteral("Location: FAST")));
        press(client, Qt::Key_Return);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Location);
        QVERIFY(client.settle());
        QTRY_VERIFY(client.item("serverRow1"));
        const QString server = client.item("serverRow1")->findChild<QQuickItem *>("name")->property("text").toString();
        press(client, Qt::Key_Tab); // the back arrow
        press(client, Qt::Key_Tab); // the search field
        press(client, Qt::Key_Tab); // FAST
        press(client, Qt::Key_Tab); // the first server
        QVERIFY2(focusedName(client.window).startsWith(server + QStringLiteral(", ")), qPrintable(focusedName(client.window)));
        press(client, Qt::Key_Return);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Main);
        QTRY_COMPARE(client.text("locationName"), server);

        // Ask for a sign-in code and type it.
        QVERIFY(tabTo(client.window, QStringLiteral("User Center")));
        press(client, Qt::Key_Return);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::UserCenter);
        QVERIFY(client.settle());
        QVERIFY(tabTo(client.window, QStringLiteral("Sign in to use on multiple devices")));
        press(client, Qt::Key_Return);
        QTRY_VERIFY(client.item("emailField") && client.item("emailField")->hasActiveFocus());
        const QString email = QStringLiteral("keys@example.test");
        client.type(email);
        QVERIFY(tabTo(client.window, QStringLiteral("continue")));
        press(client, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(client.item("codeBox0") && client.item("codeBox0")->hasActiveFocus(), 10000);
        QCOMPARE(focusedName(client.window), QStringLiteral("Code digit 1"));
        const QString code = m_sandbox.latestCode(email);
        QCOMPARE(code.size(), 6);
        client.type(code);
        QTRY_VERIFY_WITH_TIMEOUT(client.item("signedInCard"), 10000);
    }
};

QTEST_MAIN(TestE2eKeyboard)
#include "tst_e2e_keyboard.moc"

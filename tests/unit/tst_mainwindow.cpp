#include "support/FakeChannelServer.h"
#include "app/MainWindow.h"
#include "core/Delays.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private Q_SLOTS:
    void init() { Delays::setScale(0.01); }
    void cleanup() { Delays::setScale(1.0); }

    void opensRestoredAtItsSizeTitledAndWhite()
    {
        FakeChannelServer server;
        VpnBridge bridge({server.socketPath(), QString()}, m_texts);
        QQuickWindow window;
        window.showMinimized();
        MainWindow mainWindow(window, bridge);
        mainWindow.show();
        QCOMPARE(window.size(), QSize(800, 640));
        QCOMPARE(window.title(), QStringLiteral("Tarnwick VPN"));
        QCOMPARE(window.color(), QColor(Qt::white));
        QCOMPARE(window.visibility(), QWindow::Windowed);
        QCOMPARE(window.flags() & Qt::WindowType_Mask, Qt::Window); // a normal window with a taskbar button
    }

    void aMinimisedWindowIsBroughtBackToTheFront()
    {
        FakeChannelServer server;
        VpnBridge bridge({server.socketPath(), QString()}, m_texts);
        QQuickWindow window;
        MainWindow mainWindow(window, bridge);
        mainWindow.show();
        window.showMinimized();
        QVERIFY(window.windowStates() & Qt::WindowMinimized);
        mainWindow.bringToFront();
        QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), QSize(800, 640));
    }

    void closingStopsTheTunnelFirstAndClosesOnlyAfterTheAnswer()
    {
        FakeChannelServer server;
        VpnBridge bridge({server.socketPath(), QString()}, m_texts);
        QQuickWindow window;
        MainWindow mainWindow(window, bridge);
        mainWindow.show();

        QStringList order;
        connect(&server, &FakeChannelServer::requestReceived, this, [&](const QString &method) { order << method; });
        connect(&mainWindow, &MainWindow::closed, this, [&] { order << QStringLiteral("closed"); });
        window.close();
        QVERIFY(window.isVisible()); // the close button only asks
        QTRY_COMPARE(order, QStringList({"stop", "closed"}));
        QVERIFY(!window.isVisible());
    }

    void closesAnywayWhenTheServiceNeverAnswers_data()
    {
        QTest::addColumn<bool>("serviceRunning");
        QTest::addRow("frozen service") << true;
        QTest::addRow("no service at all") << false;
    }
    void closesAnywayWhenTheServiceNeverAnswers()
    {
        QFETCH(bool, serviceRunning);
        FakeChannelServer server;
        server.answers[QStringLiteral("stop")].silent = true;
        QTemporaryDir nowhere;
        VpnBridge bridge({serviceRunning ? server.socketPath() : nowhere.filePath(QStringLiteral("none")), QString()}, m_texts);
        QQuickWindow window;
        MainWindow mainWindow(window, bridge);
        mainWindow.show();
        QSignalSpy closed(&mainWindow, &MainWindow::closed);
        window.close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 2000);
        QCOMPARE(server.methods(), serviceRunning ? QStringList({"stop"}) : QStringList());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

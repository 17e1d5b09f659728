/*
 * Tests the main window's life from showing to closing, and the check that picks out software
 * OpenGL renderers by name. The window tests put a real VpnBridge between MainWindow and a
 * FakeChannelServer in the same process, so a close request goes from the window through the
 * bridge to the server's socket. The answer comes back only while the event loop runs, which is
 * why the closing tests wait with QTRY macros.
 */
#include "support/FakeChannelServer.h"
#include "app/MainWindow.h"
#include "app/SceneGraphBackend.h"
#include "Delays.h"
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
    // The scale belongs to the whole process, so cleanup puts it back after each test, failed ones
    // included.
    void init() { Delays::setScale(0.01); }
    void cleanup() { Delays::setScale(1.0); }

    void onlyARasteriserOnTheProcessorTakesTheSoftwareBackEnd_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("onProcessor");
        QTest::addRow("Mesa llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::addRow("Mesa softpipe") << QByteArray("softpipe") << true;
        QTest::addRow("Mesa's old rasteriser") << QByteArray("Software Rasterizer") << true;
        QTest::addRow("Windows' OpenGL 1.1") << QByteArray("GDI Generic") << true;
        QTest::addRow("an Intel GPU") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        // The name mentions LLVM and yet means a GPU, so looking for LLVM alone would be wrong.
        QTest::addRow("a VMware virtual GPU") << QByteArray("SVGA3D; build: RELEASE;  LLVM;") << false;
        QTest::addRow("a host GPU through virgl") << QByteArray("virgl (AMD Radeon RX 580)") << false;
    }
    void onlyARasteriserOnTheProcessorTakesTheSoftwareBackEnd()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, onProcessor);
        QCOMPARE(SceneGraphBackend::isProcessorRasteriser(renderer), onProcessor);
    }

    void opensRestoredAtItsSizeAndTitled()
    {
        FakeChannelServer server;
        VpnBridge bridge({server.socketPath(), QString()}, m_texts);
        QQuickWindow window;
        // Minimised before MainWindow takes over, so show has a state to undo.
        window.showMinimized();
        MainWindow mainWindow(window, bridge);
        mainWindow.show();
        QCOMPARE(window.size(), QSize(800, 640));
        QCOMPARE(window.title(), QStringLiteral("Tarnwick VPN"));
        QCOMPARE(window.visibility(), QWindow::Windowed);
        // The whole type mask is compared because dialogs and tool windows contain the Qt::Window
        // bit too, and testing that bit alone would let them pass.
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
        // Makes sure the window really was minimised; otherwise the checks after bringToFront
        // would prove nothing.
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

        // Both signals write to one list, which fixes their order relative to each other; two
        // separate spies would not show it.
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
        // The server still takes the request and lists it in methods, but sends no answer. In the
        // other row the bridge gets a path in an empty directory, where nothing listens.
        server.answers[QStringLiteral("stop")].silent = true;
        QTemporaryDir nowhere;
        VpnBridge bridge({serviceRunning ? server.socketPath() : nowhere.filePath(QStringLiteral("none")), QString()}, m_texts);
        QQuickWindow window;
        MainWindow mainWindow(window, bridge);
        mainWindow.show();
        QSignalSpy closed(&mainWindow, &MainWindow::closed);
        window.close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 2000);
        // A running service is asked just once, with no second try before the window closes.
        // Without a service the server's list stays empty, since the bridge was never given its
        // path.
        QCOMPARE(server.methods(), serviceRunning ? QStringList({"stop"}) : QStringList());
    }
};

// Real windows need a QGuiApplication, so the guiless main of other tests would not do here.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

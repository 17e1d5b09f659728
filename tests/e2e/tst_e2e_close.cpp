#include "NotificationRecorder.h"
#include "SandboxProcess.h"
#include "support/FakeChannelServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

/** An X server of the test's own without a window manager, as on a bare Xvfb. */
class VirtualScreen
{
public:
    ~VirtualScreen()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    /** Starts it; empty, or why it did not start. */
    QString start()
    {
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        const QDeadlineTimer deadline(15000);
        while (!m_server.canReadLine() && !deadline.hasExpired() && m_server.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        if (!m_server.canReadLine())
            return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        m_display = ':' + m_server.readLine().trimmed();
        return {};
    }

    QByteArray display() const { return m_display; }

private:
    QProcess m_server;
    QByteArray m_display;
};

/** Keeps every core busy while it lives, as the busy machines where closes got lost were. */
class CpuLoad
{
public:
    CpuLoad()
    {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                const QDeadlineTimer limit(600000); // never outlives a hung test by much
                while (!m_stop.load(std::memory_order_relaxed) && !limit.hasExpired()) {
                }
            });
    }
    ~CpuLoad()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

/**
 * Presses the window's close button the way a window manager does: WM_DELETE_WINDOW, format 32,
 * CurrentTime. It waits for the server's answer before it disconnects, as a window manager (which
 * stays connected) never has to: an X server that sees a client hang up closes it without reading
 * what it sent last, so a send followed at once by a disconnect is often lost on a busy machine.
 */
bool pressCloseButton(const QByteArray &display, xcb_window_t window)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(connection, "WM_PROTOCOLS");
        message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        const auto cookie = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_generic_error_t *error = xcb_request_check(connection, cookie);
        sent = !error;
        std::free(error);
    }
    xcb_disconnect(connection);
    return sent;
}

/** Runs xdotool on the display; its output, or none when it failed. */
std::optional<QByteArray> xdotool(const QByteArray &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput().trimmed();
}

/** @brief One user's client program on a screen of its own, with a stand-in for its tunnel service. */
struct ClientOnScreen
{
    VirtualScreen screen;
    FakeChannelServer channel;
    QTemporaryDir home;
    QProcess program;
    QByteArray window;

    ~ClientOnScreen()
    {
        program.kill();
        program.waitForFinished(5000);
    }

    /** Starts the screen and the client of a later start (straight to the main screen); empty, or why not. */
    QString start()
    {
        if (const QString error = screen.start(); !error.isEmpty())
            return error;
        QDir().mkpath(home.filePath(QStringLiteral("config/Tarnwick")));
        QFile settings(home.filePath(QStringLiteral("config/Tarnwick/TarnwickVPN.ini")));
        if (!settings.open(QIODevice::WriteOnly) || settings.write("[General]\nisFirstUse=false\n") < 0)
            return settings.errorString();
        settings.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QFileInfo(channel.socketPath()).path());
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(screen.display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TARNWICK_CLIENT), {});
        return program.waitForStarted(10000) ? QString() : program.errorString();
    }

    bool received(const QString &method, qsizetype count = 1) const { return channel.methods().count(method) >= count; }
};

} // namespace

/**
 * The close button of the real client's window, pressed the way a window manager presses it,
 * while the tunnel comes up and right after: the client stops the tunnel at once and then ends.
 * Each row runs new clients side by side, each with its own user folders, tunnel channel and
 * screen without a window manager, while every core is kept busy; the rows press close while
 * connecting and at moments of the second after "connected", when the notification goes out and
 * the proxy notice opens.
 */
class TestE2eClose : public QObject
{
    Q_OBJECT

    static constexpr int clientsPerRow = 2;
    using Clients = std::array<ClientOnScreen, clientsPerRow>;

    SandboxProcess m_sandbox{{QStringLiteral("--port"), QStringLiteral("18443")}}; // the sandbox profile's address
    NotificationRecorder m_notifications;
    std::unique_ptr<CpuLoad> m_load;

    static bool allReceived(const Clients &clients, const QString &method, qsizetype count = 1)
    {
        return QTest::qWaitFor([&] { return std::ranges::all_of(clients, [&](const auto &client) { return client.received(method, count); }); },
                               20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        QVERIFY(m_notifications.serve(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")));
        m_load = std::make_unique<CpuLoad>();
    }

    void cleanupTestCase() { m_load.reset(); }

    void theCloseButtonAroundConnectingStopsTheTunnelAndEnds_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("waitMs");
        QTest::addRow("while connecting") << false << 0;
        for (const int ms : {0, 300, 600, 1000})
            QTest::addRow("%d ms after connected", ms) << true << ms;
    }
    void theCloseButtonAroundConnectingStopsTheTunnelAndEnds()
    {
        QFETCH(bool, connected);
        QFETCH(int, waitMs);
        Clients clients;
        const auto output = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                for (ClientOnScreen &client : clients)
                    qWarning().noquote() << "A client said:\n" << client.program.readAll();
        });
        for (ClientOnScreen &client : clients) {
            const QString error = client.start();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        // The main screen asks for the tunnel's state when it opens (after the tray's own question).
        QVERIFY2(allReceived(clients, QStringLiteral("getStatus"), 2), "a main screen did not open");
        for (ClientOnScreen &client : clients) {
            const QStringList search{"search", "--sync", "--onlyvisible", "--pid", QString::number(client.program.processId())};
            client.window = xdotool(client.screen.display(), search).value_or(QByteArray());
            QVERIFY2(!client.window.isEmpty() && !client.window.contains('\n'), "a client shows other than one window");
        }
        QTest::qWait(1500); // the main screen's entrance (an 800 ms fade) ends: the screens take no click before
        // The big button sits in the middle of the main screen's upper part.
        for (const ClientOnScreen &client : clients)
            QVERIFY(xdotool(client.screen.display(), {"mousemove", "--window", client.window, "400", "256", "click", "1"}));
        QVERIFY2(allReceived(clients, QStringLiteral("start")), "a big button did not connect");

        for (ClientOnScreen &client : clients) {
            client.channel.sendEvent({{QStringLiteral("status"), 1}});
            if (connected)
                client.channel.sendEvent({{QStringLiteral("status"), 2}, {QStringLiteral("systemProxy"), false}});
        }
        QTest::qWait(waitMs);
        for (const ClientOnScreen &client : clients)
            QVERIFY(pressCloseButton(client.screen.display(), xcb_window_t(client.window.toULong())));

        QVERIFY2(allReceived(clients, QStringLiteral("stop")), "a close button was lost: no stop reached the tunnel service");
        for (ClientOnScreen &client : clients) {
            client.channel.sendEvent({{QStringLiteral("status"), 0}});
            QVERIFY2(client.program.waitForFinished(10000), "a client did not end after the stop");
            QCOMPARE(client.program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(client.program.exitCode(), 0);
        }
    }
};

QTEST_MAIN(TestE2eClose)
#include "tst_e2e_close.moc"

// A stand-in for a local program of another user, run by the tests through runuser:
//   channel_peer connect <socket>          prints "connected" or "refused: <reason>"
//   channel_peer listen <socket> <ms>      listens (open to everyone), prints "listening", then
//                                          after <ms> prints "received <n>" (bytes from all clients)
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments[1] == QLatin1String("connect")) {
        QLocalSocket socket;
        socket.connectToServer(arguments[2]);
        if (socket.waitForConnected(2000)) {
            std::puts("connected");
            return 0;
        }
        std::printf("refused: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    if (arguments.size() >= 4 && arguments[1] == QLatin1String("listen")) {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        QLocalServer::removeServer(arguments[2]);
        if (!server.listen(arguments[2])) {
            std::printf("cannot listen: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        qint64 received = 0;
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
            while (QLocalSocket *client = server.nextPendingConnection())
                QObject::connect(client, &QLocalSocket::readyRead, client, [&received, client] { received += client->readAll().size(); });
        });
        std::puts("listening");
        std::fflush(stdout);
        QTimer::singleShot(arguments[3].toInt(), &app, [&] {
            std::printf("received %lld\n", received);
            app.quit();
        });
        return app.exec();
    }
    std::fputs("usage: channel_peer connect <socket> | listen <socket> <ms>\n", stderr);
    return 2;
}

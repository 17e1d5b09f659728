// tarnwick-tunneld: the tunnel service behind the channel "vpn_plugin".
//   --socket PATH                  the channel's socket, an absolute path (default: "vpn_plugin" in the private runtime directory)
//   --request-time-limit-ms N      how long a local application may take to send its proxy request
#include "TunnelService.h"

#include "core/Profile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDebug>

#include <csignal>

int main(int argc, char **argv)
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN); // a proxied application that goes away must not end the service
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-tunneld"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption socketOption(QStringLiteral("socket"), QStringLiteral("Absolute path of the channel's socket."), QStringLiteral("path"));
    const QCommandLineOption limitOption(QStringLiteral("request-time-limit-ms"),
                                         QStringLiteral("How long a local application may take to send its proxy request."),
                                         QStringLiteral("ms"), QStringLiteral("30000"));
    parser.addOption(socketOption);
    parser.addOption(limitOption);
    parser.process(app);

    bool limitOk = false;
    const int limitMs = parser.value(limitOption).toInt(&limitOk);
    if (!limitOk || limitMs <= 0) {
        qCritical() << "--request-time-limit-ms must be a positive number";
        return 2;
    }

    TunnelService::Options options;
    options.requestTimeLimit = std::chrono::milliseconds(limitMs);
    options.extraCaPem = Profile::builtIn().trustedCaPem;
    const auto socketPath = parser.isSet(socketOption) ? Outcome<QString>(parser.value(socketOption)) : ChannelMessage::socketPath();
    if (!socketPath || !QDir::isAbsolutePath(socketPath.value())) {
        qCritical().noquote() << (socketPath ? QStringLiteral("--socket must be an absolute path") : socketPath.error());
        return 1;
    }
    TunnelService service(options);
    if (const QString error = service.listen(socketPath.value()); !error.isEmpty()) {
        qCritical().noquote() << error;
        return 1;
    }
    return app.exec();
}

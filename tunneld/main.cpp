// tarnwick-tunneld: the tunnel service behind the channel "vpn_plugin".
//   --socket PATH                  the channel's socket, an absolute path (default: "vpn_plugin" in the private runtime directory)
//   --request-time-limit-ms N      how long a local application may take to send its proxy request
//   --net-helper-socket PATH       where full-device mode's network helper listens (default: /run/tarnwick-netd.sock)
//   --restore-system-proxy         give back proxy settings that a stopped service left changed, then end
#include "TerminationSignals.h"
#include "TunnelService.h"
#include "BrokenPipes.h"
#include "DescriptorLimit.h"
#include "LogCategories.h"
#include "DesktopBackends.h"
#include "LinkLogToQt.h"

#include "Profile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

int main(int argc, char **argv)
{
    ignoreBrokenPipes(); // a proxied application that goes away must not end the service
    // A descriptor per proxied or captured connection: the capture alone holds up to 65,000.
    raiseDescriptorLimit(128 * 1024);
    logLinksToQt();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-tunneld"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption socketOption(QStringLiteral("socket"), QStringLiteral("Absolute path of the channel's socket."), QStringLiteral("path"));
    const QCommandLineOption limitOption(QStringLiteral("request-time-limit-ms"),
                                         QStringLiteral("How long a local application may take to send its proxy request."),
                                         QStringLiteral("ms"), QStringLiteral("30000"));
    const QCommandLineOption restoreOption(QStringLiteral("restore-system-proxy"),
                                           QStringLiteral("Give back the proxy settings that a stopped service left changed, then end."));
    const QCommandLineOption netHelperOption(QStringLiteral("net-helper-socket"), QStringLiteral("Where full-device mode's network helper listens."),
                                             QStringLiteral("path"), QStringLiteral("/run/tarnwick-netd.sock"));
    parser.addOption(socketOption);
    parser.addOption(netHelperOption);
    parser.addOption(limitOption);
    parser.addOption(restoreOption);
    parser.process(app);

    bool limitOk = false;
    const int limitMs = parser.value(limitOption).toInt(&limitOk);
    if (!limitOk || limitMs <= 0) {
        qCCritical(lcTunneld) << "--request-time-limit-ms must be a positive number";
        return 2;
    }

    SystemProxy systemProxy(desktopProxyBackends(), ProxyJournal(ProxyJournal::defaultPath()),
                            LoginRestoreEntry(QCoreApplication::applicationFilePath()));
    TunnelService::Options options;
    options.requestTimeLimit = std::chrono::milliseconds(limitMs);
    options.extraCaPem = Profile::builtIn().trustedCaPem;
    options.systemProxy = &systemProxy;
    options.netHelperSocket = parser.value(netHelperOption);
    const auto socketPath = parser.isSet(socketOption) ? Outcome<QString>(parser.value(socketOption)) : ChannelMessage::socketPath();
    if (!socketPath || !QDir::isAbsolutePath(socketPath.value())) {
        qCCritical(lcTunneld).noquote() << (socketPath ? QStringLiteral("--socket must be an absolute path") : socketPath.error());
        return 1;
    }
    TunnelService service(options);
    // Holding the channel first makes sure no live service is using the journal.
    if (const QString error = service.listen(socketPath.value()); !error.isEmpty()) {
        qCCritical(lcTunneld).noquote() << error;
        return 1;
    }
    // Settings that a killed service or a power cut left changed come back before anything else.
    systemProxy.restore();
    if (parser.isSet(restoreOption))
        return 0;

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);
    const int status = app.exec();
    service.shutDown();
    return status;
}

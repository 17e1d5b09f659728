// A relay on loopback for the tunnel's tests and benchmarks:
//   tarnwick-relay-host --profile sandbox.json --cert chain.pem --key key.pem
//                       [--port N] [--public-port N] [--refused-devices FILE] [--recheck-ms N]
//                       [--max-clock-skew-s N] [--private-targets allow|deny] [--datagrams carry|refuse]
// Every device has an active subscription except those listed, one per line, in the refused
// devices file (read at every check, so a test can end a subscription while a tunnel runs).
// Streams may reach loopback and private networks (the tests' targets are on loopback) unless
// --private-targets deny asks for a production relay's policy; --datagrams refuse stands for a relay
// that carries no UDP.
// Prints "listening on <port>" once it serves; runs until SIGINT or SIGTERM.
#include "Relay.h"

#include "BrokenPipes.h"
#include "LinkLogToQt.h"
#include "Profile.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

std::string readFile(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

bool listed(const QString &path, const std::string &deviceId)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.readAll()).split(u'\n').contains(QString::fromStdString(deviceId));
}

struct HostOptions
{
    relay::RelaySettings settings;
    QString refusedDevices;
    std::string profilePath;
};

std::optional<HostOptions> parse(int argc, char **argv)
{
    if (argc % 2 == 0)
        return std::nullopt;
    HostOptions options;
    relay::RelaySettings &settings = options.settings;
    settings.allowPrivateTargets = true;
    try {
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string option = argv[i];
            const char *value = argv[i + 1];
            if (option == "--profile")
                options.profilePath = value;
            else if (option == "--cert")
                settings.certificateChainPem = readFile(value);
            else if (option == "--key")
                settings.privateKeyPem = readFile(value);
            else if (option == "--listen")
                settings.listenAddress = value;
            else if (option == "--port")
                settings.listenPort = std::uint16_t(std::stoi(value));
            else if (option == "--public-port")
                settings.publicPort = std::uint16_t(std::stoi(value));
            else if (option == "--max-clock-skew-s")
                settings.maxClockSkew = std::chrono::seconds(std::stoi(value));
            else if (option == "--refused-devices")
                options.refusedDevices = QString::fromLocal8Bit(value);
            else if (option == "--recheck-ms")
                settings.subscriptionRecheck = std::chrono::milliseconds(std::stoi(value));
            else if (option == "--resolver")
                settings.resolverAddress = value;
            else if (option == "--resolver-port")
                settings.resolverPort = std::uint16_t(std::stoi(value));
            else if (option == "--private-targets" && (value == std::string("allow") || value == std::string("deny")))
                settings.allowPrivateTargets = value == std::string("allow");
            else if (option == "--datagrams" && (value == std::string("carry") || value == std::string("refuse")))
                settings.carryDatagrams = value == std::string("carry");
            else
                return std::nullopt;
        }
    } catch (const std::logic_error &) { // a number that is not one
        return std::nullopt;
    }
    if (options.profilePath.empty())
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    ignoreBrokenPipes(); // a client that resets its connection must not end the relay
    logLinksToQt();
    auto parsed = parse(argc, argv);
    if (!parsed) {
        std::fputs("usage: tarnwick-relay-host --profile FILE --cert FILE --key FILE [--listen ADDRESS] [--port N] [--public-port N] [--refused-devices FILE] [--recheck-ms N] [--max-clock-skew-s N] [--private-targets allow|deny] [--datagrams carry|refuse] [--resolver ADDRESS] [--resolver-port N]\n", stderr);
        return 2;
    }
    relay::RelaySettings &settings = parsed->settings;
    const QString refusedDevices = parsed->refusedDevices;
    const Profile profile = Profile::fromJson(QByteArray::fromStdString(readFile(parsed->profilePath.c_str())));
    settings.codeKey = profile.codeKey.toStdString();
    settings.signKey = profile.signKey.toStdString();

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // the relay's thread inherits the mask

    relay::Relay relay(settings, [refusedDevices](const std::string &deviceId, relay::SubscriptionAnswer answer) {
        answer(!listed(refusedDevices, deviceId));
    });
    if (const std::string error = relay.start(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %u\n", unsigned(relay.port()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    relay.stop();
    return 0;
}

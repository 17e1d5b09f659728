/*
 * Starts a local HTTPS service and its relays from one command line, then runs the Qt event loop.
 * main prepares the data directory and database first, then either ends one device's subscription
 * and exits, or loads the profile and TLS files and builds the service on top. The pieces hold
 * references to one another, so they are locals of main, declared in order of dependence and alive
 * until exec returns. A failing step prints its reason to stderr and ends the process with a
 * non-zero code.
 */
#include "DataDirectory.h"
#include "RelayFleet.h"
#include "SandboxOptions.h"
#include "ServerTable.h"
#include "SubscriptionGate.h"
#include "BrokenPipes.h"
#include "Delays.h"
#include "Profile.h"
#include "http/HttpsServer.h"
#include "service/AccountEndpoints.h"
#include "service/ServiceRouter.h"
#include "service/SubscriptionEndpoints.h"
#include "store/AccountRecords.h"
#include "store/Database.h"
#include "store/DeviceRecords.h"
#include "store/Sessions.h"
#include "store/SignInCodes.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>

namespace {

void say(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

// Returns the exit code so that main can print and leave in one statement: 2 for bad options, 1
// for the other failures.
int failWith(const QString &reason, int exitCode = 1)
{
    QTextStream(stderr) << "tarnwick-sandbox: " << reason << Qt::endl;
    return exitCode;
}

// A file that cannot be opened gives the same result as an empty one, so empty content is the one
// sign of failure a caller gets.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An empty path selects the built-in profile. The salt's length is checked here because
// SignedRequest::read later mixes it into the checksum.
Outcome<Profile> loadProfile(const QString &path)
{
    const QString source = path.isEmpty() ? QStringLiteral(":/sandbox/profile.json") : path;
    const QByteArray json = readFile(source);
    if (json.isEmpty())
        return Outcome<Profile>::failure(QStringLiteral("cannot read the profile ") + source);
    Profile profile = Profile::fromJson(json);
    if (profile.requestSalt.size() != 32)
        return Outcome<Profile>::failure(QStringLiteral("the profile %1 has no 32-character \"requestSalt\"").arg(source));
    return profile;
}

const QString certificatePath = QStringLiteral(":/sandbox/tls/server.pem");
const QString keyPath = QStringLiteral(":/sandbox/tls/server-key.pem");

/** The server certificate and key the build made; the sandbox profile trusts their CA. */
Outcome<QSslConfiguration> loadTls()
{
    const auto certificates = QSslCertificate::fromData(readFile(certificatePath));
    const QSslKey key(readFile(keyPath), QSsl::Ec);
    if (certificates.isEmpty() || key.isNull())
        return Outcome<QSslConfiguration>::failure(QStringLiteral("the built-in server certificate or key is unreadable"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.constFirst());
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // On the server side this asks clients for no certificate; the account endpoints go by uid and
    // token instead.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

int endSubscription(DeviceRecords &devices, const QString &uid)
{
    if (!devices.endSubscription(uid, Clock::nowMs()))
        return failWith(QStringLiteral("no device with that uid in the database"));
    say(QStringLiteral("The device's subscription has ended."));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreBrokenPipes(); // a client that resets its connection must not end the service and its relays
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-sandbox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));

    const auto options = SandboxOptions::parse(QCoreApplication::arguments());
    if (!options)
        return failWith(options.error(), 2);
    const auto dataDir = prepareDataDir(options->dataDir);
    if (!dataDir)
        return failWith(dataDir.error());
    Database database;
    if (const auto opened = database.open(dataDir.value() + QStringLiteral("/sandbox.sqlite")); !opened)
        return failWith(QStringLiteral("cannot open the database: ") + opened.error());
    DeviceRecords devices(database);
    // This one-shot mode returns before the profile and certificate are loaded, so it works
    // without them and opens no port.
    if (!options->endSubscriptionUid.isEmpty())
        return endSubscription(devices, options->endSubscriptionUid);

    const auto profile = loadProfile(options->profilePath);
    if (!profile)
        return failWith(profile.error());
    const auto tls = loadTls();
    if (!tls)
        return failWith(tls.error());

    const QString outboxPath = dataDir.value() + QStringLiteral("/outbox.txt");
    AccountRecords accounts(database);
    SignInCodes codes(database, outboxPath);
    Sessions sessions(database);
    AccountEndpoints accountEndpoints(accounts, devices, codes, sessions, [](const QString &email, const QString &code) {
        say(QStringLiteral("Sign-in code for %1: %2").arg(email, code));
    });
    // If the resource is missing or not valid JSON, object() gives an empty object and getConfig
    // answers with that.
    SubscriptionEndpoints subscriptionEndpoints(devices, QJsonDocument::fromJson(readFile(QStringLiteral(":/sandbox/sub-config.json"))).object());
    SubscriptionGate gate(devices);
    RelayFleet relays(profile.value(), readFile(certificatePath), readFile(keyPath), gate);
    // The router keeps a reference to served(), so the relays are declared before it and destroyed
    // after it.
    if (const auto started = relays.start(ServerTable::builtIn(), options->relayPort, options->relayHosts); !started)
        return failWith(started.error());
    ServiceRouter router(profile->requestSalt, accountEndpoints, subscriptionEndpoints, relays.served());

    HttpsServer server(tls.value(), [&router](const HttpRequest &request) { return router.handle(request); }, {});
    // The command line's port wins, then the port in the profile's site address, then 443.
    const quint16 port = options->port.value_or(quint16(profile->serviceSite.port(443)));
    if (const auto listening = server.listen(QHostAddress::LocalHost, port); !listening)
        return failWith(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(listening.error()));

    // This prints server.port() rather than port, because a requested port 0 has been replaced by
    // a real one by now.
    say(QStringLiteral("Tarnwick sandbox listening on https://127.0.0.1:%1/").arg(server.port()));
    for (const SandboxServer &relay : relays.served().servers())
        say(QStringLiteral("Relay %1:%2 (%3 %4)").arg(relay.ip).arg(relay.port).arg(relay.countryCode, relay.name.value_or(QStringLiteral("without a name"))));
    say(QStringLiteral("Data directory: ") + dataDir.value());
    say(QStringLiteral("Sign-in codes appear here and in ") + outboxPath);
    return QCoreApplication::exec();
}

/*
 * Turns the command line into a SandboxOptions, or into a failure text at the first value that
 * does not fit. The option objects are declared first and registered together, then process()
 * reads the arguments, and only after that are values checked and copied. Both ports go through
 * portOption(), which keeps "not given" apart from a given 0.
 */
#include "SandboxOptions.h"

#include <QCommandLineParser>
#include <QStandardPaths>

namespace {
/** The option's port, none when it is not given, or a failure text. */
Outcome<std::optional<quint16>> portOption(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    // An absent option is a success with an empty optional, so the caller can fall back to the
    // table or profile.
    if (!parser.isSet(option))
        return std::optional<quint16>();
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    // The range is checked before narrowing: 65536 cast to quint16 would become 0 and silently
    // mean "any free port". Empty, negative and non-numeric texts already leave `ok` false.
    if (!ok || value > 65535)
        return Outcome<std::optional<quint16>>::failure(QStringLiteral("--%1 must be a number from 0 to 65535").arg(option.names().constFirst()));
    return std::optional<quint16>(quint16(value));
}
} // namespace

QString SandboxOptions::defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarnwick-sandbox");
}

Outcome<SandboxOptions> SandboxOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local stand-in of the Tarnwick VPN service: the /v2/ API over HTTPS on 127.0.0.1, a SQLite "
        "database and the site's pages. Sign-in codes are printed here and appended to outbox.txt "
        "in the data directory."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("HTTPS port on 127.0.0.1 (default: the profile's, 18443; 0: any free port)."),
                                  QStringLiteral("port"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Directory of the database and the outbox (default: %1).").arg(defaultDataDir()),
                                     QStringLiteral("dir"), defaultDataDir());
    const QCommandLineOption profile(QStringLiteral("profile"),
                                     QStringLiteral("Profile JSON whose request salt checks requests (default: the built-in sandbox profile)."),
                                     QStringLiteral("file"));
    const QCommandLineOption relayPort(QStringLiteral("relay-port"),
                                       QStringLiteral("Port of every relay on its own loopback address (default: the server table's, 8443; 0: any free port each)."),
                                       QStringLiteral("port"));
    const QCommandLineOption endSubscription(QStringLiteral("end-subscription"),
                                             QStringLiteral("Administration: end the time of the device with this uid now, then exit."),
                                             QStringLiteral("uid"));
    const QCommandLineOption relayHost(QStringLiteral("relay-host"),
                                       QStringLiteral("A name that only the relays resolve, to this address (repeatable; for tests of the tunnel)."),
                                       QStringLiteral("name=address"));
    parser.addOptions({port, relayPort, dataDir, profile, endSubscription, relayHost});
    // process() itself ends the program for --help, --version and unknown options, so the code
    // below sees only options declared above. It needs the application object to exist already.
    parser.process(arguments);

    if (!parser.positionalArguments().isEmpty())
        return Outcome<SandboxOptions>::failure(QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst());
    SandboxOptions options;
    // Each option is paired with the field it fills, so both ports share one check and the failure
    // names the right option.
    for (const auto &[option, target] : {std::pair{&port, &options.port}, std::pair{&relayPort, &options.relayPort}}) {
        const auto value = portOption(parser, *option);
        if (!value)
            return Outcome<SandboxOptions>::failure(value.error());
        *target = value.value();
    }
    // The default applies when the option is absent, so an empty value here normally means that an
    // empty one was passed.
    options.dataDir = parser.value(dataDir);
    if (options.dataDir.isEmpty())
        return Outcome<SandboxOptions>::failure(QStringLiteral("--data-dir must name a directory"));
    for (const QString &entry : parser.values(relayHost)) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QHostAddress address(entry.section(QLatin1Char('='), 1));
        if (name.isEmpty() || address.isNull())
            return Outcome<SandboxOptions>::failure(QStringLiteral("--relay-host needs name=address, not ") + entry);
        // Lower case is what the relays' lookup compares with. A name given twice keeps its last
        // address.
        options.relayHosts.insert(name.toLower(), address);
    }
    options.profilePath = parser.value(profile);
    options.endSubscriptionUid = parser.value(endSubscription);
    // An empty uid must fail here, since later an empty field cannot be told from an option that
    // was not given.
    if (parser.isSet(endSubscription) && options.endSubscriptionUid.isEmpty())
        return Outcome<SandboxOptions>::failure(QStringLiteral("--end-subscription needs a device uid"));
    return options;
}

/*
 * Builds a second network namespace with the ip, nsenter and nft tools, runs programs in it, and
 * counts the packets that reach it outside the relay's link. A sleeping process holds the
 * namespace open, and commands enter it through that process's id, so create must succeed before
 * start, run or the counting methods are used. countDirectPackets sets up the counter that
 * directPackets reads.
 */
#include "FarSide.h"

#include <QRegularExpression>
#include <QTest>

FarSide::~FarSide()
{
    m_programs.clear(); // each is killed as it goes
    m_holder.kill(); // the namespace, its end of the link and the link go with it
    m_holder.waitForFinished();
}

QString FarSide::create()
{
    m_holder.start(QStringLiteral("unshare"), {"-n", "sleep", "3600"});
    if (!m_holder.waitForStarted())
        return QStringLiteral("cannot start a process in a network namespace of its own");
    // unshare replaces itself with sleep in the same process, so this id stays valid for entering
    // the namespace.
    const QString pid = QString::number(m_holder.processId());
    QTest::qWait(100); // unshare has made the namespace before it runs sleep

    // The order matters: the link comes first, and tw-near must have its addresses and be up
    // before a default route can go through the far end. "nodad" skips IPv6's duplicate address
    // check, which would delay the use of the address.
    const QList<QStringList> steps = {
        {"ip", "link", "add", "tw-near", "type", "veth", "peer", "name", "tw-far", "netns", pid},
        {"ip", "addr", "add", "10.99.0.1/24", "dev", "tw-near"},
        {"ip", "-6", "addr", "add", "fd99::1/64", "dev", "tw-near", "nodad"},
        {"ip", "link", "set", "tw-near", "up"},
        {"ip", "route", "add", "default", "via", linkAddress},
        {"ip", "-6", "route", "add", "default", "via", "fd99::2"},
        inside({"ip", "link", "set", "lo", "up"}),
        inside({"ip", "addr", "add", "10.99.0.2/24", "dev", "tw-far"}),
        inside({"ip", "-6", "addr", "add", "fd99::2/64", "dev", "tw-far", "nodad"}),
        inside({"ip", "link", "set", "tw-far", "up"}),
        inside({"ip", "addr", "add", "203.0.113.10/32", "dev", "lo"}),
        inside({"ip", "-6", "addr", "add", "2001:db8::10/128", "dev", "lo"}),
    };
    for (const QStringList &step : steps) {
        const RunResult result = runCommand(step);
        if (!result.ok())
            return QStringLiteral("%1 failed: %2").arg(step.join(u' '), QString::fromLocal8Bit(result.output));
    }
    return {};
}

QStringList FarSide::inside(const QStringList &command) const
{
    // "--" ends nsenter's own options, so that those of the command, such as the "-f" of nft,
    // reach the command.
    return QStringList{"nsenter", "-t", QString::number(m_holder.processId()), "-n", "--"} + command;
}

QString FarSide::start(const QString &program, const QStringList &arguments, const QString &readyPrefix, QString *readyValue)
{
    auto child = std::make_unique<ChildProcess>();
    const QStringList command = inside(QStringList{program} + arguments);
    const QString error = child->start(command.first(), command.mid(1), readyPrefix);
    if (readyValue)
        *readyValue = child->readyValue();
    // Kept even when the start failed; the ready value is read above because the move leaves child
    // empty.
    m_programs.push_back(std::move(child));
    return error;
}

RunResult FarSide::run(const QStringList &command)
{
    return runCommand(inside(command));
}

QString FarSide::countDirectPackets(quint16 relayPort)
{
    const QString ruleset = QStringLiteral(
        "table inet tarnwick_test_leak {\n"
        "  counter direct {}\n"
        "  chain arriving {\n"
        "    type filter hook prerouting priority -300;\n"
        "    iifname != \"tw-far\" return\n"
        "    ip daddr %1 tcp dport %2 return\n"
        "    icmpv6 type { nd-neighbor-solicit, nd-neighbor-advert, nd-router-solicit, mld-listener-report, mld2-listener-report } return\n"
        "    counter name direct\n"
        "  }\n"
        "}\n").arg(QLatin1String(linkAddress)).arg(relayPort);
    // Loading the rules onto an existing table would add them a second time and keep the old
    // count. On the first call there is no table, and the failure is ignored.
    run({"nft", "delete", "table", "inet", "tarnwick_test_leak"});
    QProcess nft;
    const QStringList command = inside({"nft", "-f", "-"});
    nft.start(command.first(), command.mid(1));
    nft.write(ruleset.toUtf8());
    // nft reads its rules up to the end of input and would otherwise wait for more until the
    // timeout.
    nft.closeWriteChannel();
    if (!nft.waitForFinished(10000) || nft.exitCode() != 0)
        return QStringLiteral("nft refused the counter: %1").arg(QString::fromLocal8Bit(nft.readAllStandardError()));
    return {};
}

qint64 FarSide::directPackets()
{
    const RunResult listed = run({"nft", "list", "counter", "inet", "tarnwick_test_leak", "direct"});
    const auto match = QRegularExpression(QStringLiteral("packets (\\d+)")).match(QString::fromUtf8(listed.output));
    // -1 keeps a failed reading apart from a true count of 0; "packets 12 bytes 840" gives 12.
    return listed.ok() && match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

#pragma once

#include "TunnelFixture.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

/**
 * @brief "The internet" for a test that runs in a network namespace of its own: a second
 * namespace joined to the test's by a veth pair, with a default route to it from the test's side.
 *
 * The test's side ("this computer") is 10.99.0.1 and fd99::1; the far side is 10.99.0.2 and
 * fd99::2 on the link, and also holds the public-looking addresses 203.0.113.10 and
 * 2001:db8::10, which this computer reaches only through its default route. The far side
 * counts every packet that arrives from this computer other than its relay's link and IPv6's
 * own neighbour and multicast messages: what would have left the computer outside the tunnel.
 */
class FarSide
{
public:
    ~FarSide();

    /** Makes the namespace and the link; an error text, or empty. */
    QString create();
    /** Starts `program` inside the far side, kept until the far side ends; waits as ChildProcess::start does. */
    QString start(const QString &program, const QStringList &arguments, const QString &readyPrefix = {}, QString *readyValue = nullptr);
    /** Runs a command inside the far side to its end. */
    RunResult run(const QStringList &command);

    /** Counts this computer's packets from now on, the relay's link on `relayPort` excepted. */
    QString countDirectPackets(quint16 relayPort);
    /** Packets counted since `countDirectPackets`, or -1 when the counter cannot be read. */
    qint64 directPackets();

    /** A process inside the far side's namespace (its /proc/<pid>/ns/net is the namespace). */
    qint64 pid() const { return m_holder.processId(); }

    static constexpr const char *nearAddress = "10.99.0.1";
    static constexpr const char *linkAddress = "10.99.0.2";
    static constexpr const char *publicAddress4 = "203.0.113.10";
    static constexpr const char *publicAddress6 = "2001:db8::10";

private:
    QStringList inside(const QStringList &command) const;

    QProcess m_holder; ///< a process that only keeps the namespace alive
    std::vector<std::unique_ptr<ChildProcess>> m_programs;
};

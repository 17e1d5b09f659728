#pragma once

#include <QProcess>
#include <QString>

#include <sched.h>

/**
 * Moves the test's process into a network namespace of its own, with only loopback up, so
 * that the routes, rules, devices and firewall tables it makes touch nothing of the machine's.
 * Call it first in main(), while the process has one thread (the namespace is the calling
 * thread's, and every process started later inherits it). An error text, or empty.
 */
inline QString enterOwnNetworkNamespace()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("this test needs root to make a network namespace of its own");
    if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}) != 0)
        return QStringLiteral("cannot bring loopback up in the test's network namespace");
    return {};
}

#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTest>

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

/**
 * The main() of a test that makes routes, rules, devices or firewall tables: the namespace first,
 * then the test, whose public `namespaceError` says why it could not have one (then it skips).
 */
template <typename Test>
int runInOwnNetworkNamespace(int argc, char **argv)
{
    const QString namespaceError = enterOwnNetworkNamespace();
    QCoreApplication app(argc, argv);
    Test test;
    test.namespaceError = namespaceError;
    return QTest::qExec(&test, argc, argv);
}

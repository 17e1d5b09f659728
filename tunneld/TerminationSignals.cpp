/*
 * On Unix, turns SIGTERM, SIGINT and SIGHUP into the Qt signal received: the handler writes a byte
 * to a socket pair, and a notifier reads it in the event loop, where ordinary code may run.
 * Elsewhere the constructor does nothing.
 */
#include "TerminationSignals.h"

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void forward(int)
{
    // Only async-signal-safe work here: one byte to the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        Q_EMIT received();
    });
    // Installed last, once the pair and its notifier exist; if the pair cannot be made, the
    // signals keep their previous handling.
    struct sigaction action{};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
#else
TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {}
#endif

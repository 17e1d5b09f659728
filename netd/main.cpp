// tarnwick-netd: the root helper of full-device mode. It sets up, for an authorized caller, the
// TUN device, routes, rules, DNS and kill switch that send every application's traffic to the
// unprivileged tunnel service, and nothing else.

#include "Authority.h"
#include "FullDevice.h"
#include "Server.h"
#include "SystemBus.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *defaultSocket = "/run/tarnwick-netd.sock";
constexpr unsigned defaultIdleSeconds = 60;

/** The socket that systemd passes with socket activation, or -1. */
int activatedSocket()
{
    const char *pid = std::getenv("LISTEN_PID");
    const char *fds = std::getenv("LISTEN_FDS");
    // systemd names the process it meant in LISTEN_PID, so variables inherited from another
    // process do not match. Only a count of exactly 1 is taken; with 2 sockets the result is -1
    // and main listens by itself.
    if (!pid || !fds || std::strtol(pid, nullptr, 10) != getpid() || std::strcmp(fds, "1") != 0)
        return -1;
    // Removed so that no child process takes the descriptor for its own.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    // Passed descriptors start at 3 by systemd's convention. They arrive without close-on-exec, so
    // it is set here.
    constexpr int first = 3;
    fcntl(first, F_SETFD, FD_CLOEXEC);
    return first;
}

int listenOn(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which the zeroed `address` supplies: with Linux's
    // 108 bytes, 107 characters fit and 108 do not.
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "tarnwick-netd: the socket path is too long: %s\n", path.c_str());
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file that no netd answers on is one a killed netd left.
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        std::fprintf(stderr, "tarnwick-netd: another netd already serves %s\n", path.c_str());
        close(fd);
        return -1;
    }
    unlink(path.c_str());
    // Any local user may connect; polkit decides who may do anything.
    const mode_t mask = umask(0);
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    umask(mask);
    if (!bound || listen(fd, 16) != 0) {
        std::fprintf(stderr, "tarnwick-netd: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// GLib calls this from the main loop, not in signal context. Quitting lets main return from
// g_main_loop_run and run the destructors after it.
gboolean onTerminate(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop *>(loop));
    return G_SOURCE_REMOVE;
}

int usage()
{
    std::fprintf(stderr, "usage: tarnwick-netd [--socket PATH] [--idle-exit SECONDS]\n"
                         "Without --socket it takes the socket systemd passes, else listens on %s.\n",
                 defaultSocket);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string socketPath;
    unsigned idleSeconds = defaultIdleSeconds;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Each option takes a value, so a trailing `--socket` ends in usage().
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--socket") {
            if (value.empty())
                return usage();
            socketPath = value;
        } else if (option == "--idle-exit") {
            char *end = nullptr;
            const unsigned long seconds = std::strtoul(value.c_str(), &end, 10);
            // `90` passes; `90s` stops at the s, and an empty value reads as 0, so both are
            // refused.
            if (*end != '\0' || seconds == 0 || seconds > 86400)
                return usage();
            idleSeconds = static_cast<unsigned>(seconds);
        } else {
            return usage();
        }
    }
    // Otherwise writing to a client that has hung up would kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A path from --socket wins: a passed socket is then not even looked for.
    int listener = socketPath.empty() ? activatedSocket() : -1;
    if (listener < 0)
        listener = listenOn(socketPath.empty() ? defaultSocket : socketPath);
    if (listener < 0)
        return 1;

    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, onTerminate, loop);
    g_unix_signal_add(SIGINT, onTerminate, loop);
    {
        // Destroyed in reverse order at the closing brace: the server goes first, then the objects
        // it was given, while the loop and the listening socket still exist.
        netd::SystemBus bus;
        netd::Authority authority(bus);
        netd::FullDevice fullDevice(bus);
        netd::Server server(listener, fullDevice, authority, loop, idleSeconds);
        g_main_loop_run(loop);
    }
    g_main_loop_unref(loop);
    close(listener);
    if (!socketPath.empty())
        unlink(socketPath.c_str());
    return 0;
}

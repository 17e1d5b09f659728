#pragma once

#include "Authority.h"
#include "FullDevice.h"
#include "Peer.h"
#include "Request.h"

#include <glib.h>

#include <cstdint>
#include <map>
#include <string>

namespace netd {

/**
 * Serves the line protocol on a listening Unix stream socket: one request at a time per
 * connection, each asked of polkit for the connection's peer before FullDevice carries it out.
 * A malformed or overlong line is answered with `error ...` and ends the connection. When no
 * connection is open and nothing is held for `idleSeconds`, the main loop ends.
 */
class Server
{
public:
    Server(int listener, FullDevice &fullDevice, Authority &authority, GMainLoop *loop, unsigned idleSeconds);
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    ~Server();

private:
    struct Connection
    {
        int fd = -1;
        Peer peer;
        std::string pending;
        guint watch = 0;
    };

    static gboolean onListenerReady(gint fd, GIOCondition condition, gpointer self);
    static gboolean onConnectionReady(gint fd, GIOCondition condition, gpointer self);
    static gboolean onIdle(gpointer self);

    void accept();
    void read(int fd);
    /** Takes the next complete line of `id` and asks polkit for it; true if `id` waits for more input. */
    bool serveNextLine(std::uint64_t id);
    void carryOut(std::uint64_t id, const std::string &line, const Request &request);
    bool answer(Connection &connection, const std::string &line, int descriptor = -1);
    void watch(std::uint64_t id);
    void close(std::uint64_t id);
    void armIdleExit();

    int m_listener;
    FullDevice &m_fullDevice;
    Authority &m_authority;
    GMainLoop *m_loop;
    unsigned m_idleSeconds;
    guint m_listenerWatch = 0;
    guint m_idleTimer = 0;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Connection> m_connections;
    std::map<int, std::uint64_t> m_idsByFd;
};

} // namespace netd

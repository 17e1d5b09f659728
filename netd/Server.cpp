/*
 * Accepts connections on the GLib main loop, cuts their bytes into lines and has each request
 * authorised before it is carried out. A readable socket leads through read and serveNextLine to
 * the authority's check, whose callback runs carryOut and then moves on to the next line.
 * m_connections is keyed by id, and m_idsByFd leads from the descriptor a watch reports to that
 * id, so accept and close must change both maps together.
 */
#include "Server.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace netd {

Server::Server(int listener, FullDevice &fullDevice, Authority &authority, GMainLoop *loop, unsigned idleSeconds)
    : m_listener(listener)
    , m_fullDevice(fullDevice)
    , m_authority(authority)
    , m_loop(loop)
    , m_idleSeconds(idleSeconds)
{
    m_listenerWatch = g_unix_fd_add(m_listener, G_IO_IN, onListenerReady, this);
    armIdleExit();
}

Server::~Server()
{
    // close erases the entry, so begin() is taken anew each time. It can also arm the idle timer,
    // which is why the timer is removed after this loop.
    while (!m_connections.empty())
        close(m_connections.begin()->first);
    g_source_remove(m_listenerWatch);
    if (m_idleTimer)
        g_source_remove(m_idleTimer);
}

gboolean Server::onListenerReady(gint, GIOCondition, gpointer self)
{
    static_cast<Server *>(self)->accept();
    return G_SOURCE_CONTINUE;
}

gboolean Server::onConnectionReady(gint fd, GIOCondition, gpointer self)
{
    static_cast<Server *>(self)->read(fd);
    return G_SOURCE_CONTINUE;
}

gboolean Server::onIdle(gpointer self)
{
    auto *server = static_cast<Server *>(self);
    // Returning G_SOURCE_REMOVE destroys the source, so its id is cleared to keep the destructor
    // from removing it again.
    server->m_idleTimer = 0;
    g_main_loop_quit(server->m_loop);
    return G_SOURCE_REMOVE;
}

void Server::accept()
{
    // The new socket is non-blocking, so a recv without data cannot stall the main loop.
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    Connection connection;
    connection.fd = fd;
    std::string error;
    if (!Peer::of(fd, connection.peer, error)) {
        // The connection is in neither map yet, so the descriptor is closed directly and not
        // through close(id).
        answer(connection, "error " + error);
        ::close(fd);
        return;
    }
    // Descriptor numbers are reused after a close, ids are not, so a late answer from polkit
    // cannot reach a newer connection.
    const std::uint64_t id = m_nextId++;
    m_connections.emplace(id, std::move(connection));
    m_idsByFd[fd] = id;
    watch(id);
    armIdleExit();
}

void Server::watch(std::uint64_t id)
{
    Connection &connection = m_connections.at(id);
    connection.watch = g_unix_fd_add(connection.fd, G_IO_IN, onConnectionReady, this);
}

void Server::read(int fd)
{
    const std::uint64_t id = m_idsByFd.at(fd);
    Connection &connection = m_connections.at(id);
    std::array<char, maxLineLength> buffer;
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    // A result of 0 means the caller has closed its side; EAGAIN and EINTR leave the connection as
    // it is.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(id);
        return;
    }
    if (n > 0)
        connection.pending.append(buffer.data(), static_cast<std::size_t>(n));
    serveNextLine(id);
}

bool Server::serveNextLine(std::uint64_t id)
{
    Connection &connection = m_connections.at(id);
    const std::size_t end = connection.pending.find('\n');
    // The limit includes the LF: an LF at index 511 makes 512 bytes and passes, one at 512 does
    // not. Without an LF, 512 pending bytes can no longer become a valid line.
    const bool tooLong = end == std::string::npos ? connection.pending.size() >= maxLineLength : end + 1 > maxLineLength;
    if (tooLong) {
        answer(connection, "error the request is longer than " + std::to_string(maxLineLength) + " bytes");
        close(id);
        return false;
    }
    if (end == std::string::npos)
        return true;
    const std::string line = connection.pending.substr(0, end);
    // Bytes after the LF stay pending and are served once this request has been answered.
    connection.pending.erase(0, end + 1);
    const Request request = parseRequest(line);
    if (const auto *malformed = std::get_if<Malformed>(&request)) {
        answer(connection, "error " + malformed->reason);
        close(id);
        return false;
    }
    // One request at a time: the connection is not read while polkit decides.
    if (connection.watch)
        g_source_remove(connection.watch);
    // Zero keeps close from removing the same source twice. When the callback below calls this
    // method, the watch is already gone.
    connection.watch = 0;
    // The callback keeps its own copies of the line and the request, and an id instead of a
    // reference, because the map entry may be gone by the time it runs.
    m_authority.check(connection.peer, [this, id, line, request](const std::string &refusal) {
        const auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        if (!refusal.empty())
            answer(found->second, "error " + refusal);
        else
            carryOut(id, line, request);
        // Lines already buffered make no socket readable, so they are served here before the watch
        // is set again. The count test comes first because serveNextLine throws on an unknown id.
        if (m_connections.count(id) && serveNextLine(id))
            watch(id);
    });
    return false;
}

void Server::carryOut(std::uint64_t id, const std::string &line, const Request &request)
{
    Connection &connection = m_connections.at(id);
    const uid_t uid = connection.peer.uid;
    std::string reply;
    if (const auto *up = std::get_if<Up>(&request)) {
        reply = m_fullDevice.up(uid, id, *up);
        const bool ok = reply.rfind("ok ", 0) == 0;
        // The descriptor has to be sent before handedOver closes the local copy; a sent message
        // holds its own reference to the open device.
        answer(connection, reply, ok ? m_fullDevice.descriptor() : -1);
        if (ok)
            m_fullDevice.handedOver();
    } else {
        reply = std::holds_alternative<Down>(request) ? m_fullDevice.down(uid) : m_fullDevice.status();
        answer(connection, reply);
    }
    std::fprintf(stderr, "tarnwick-netd: uid %u pid %d: %s -> %s\n", uid, connection.peer.pid, line.c_str(), reply.c_str());
    armIdleExit();
}

bool Server::answer(Connection &connection, const std::string &line, int descriptor)
{
    const std::string text = line + "\n";
    iovec part{const_cast<char *>(text.data()), text.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Aligned because it is accessed as a cmsghdr. CMSG_SPACE counts the trailing padding for the
    // buffer size, while CMSG_LEN below leaves it out.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (descriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    }
    // Answers are short; a caller whose buffer is full of unread answers loses this one.
    return sendmsg(connection.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(text.size());
}

// The descriptor is used before erase destroys the entry it is read from. connectionClosed runs
// before armIdleExit, so a capture that ends here no longer counts as held.
void Server::close(std::uint64_t id)
{
    Connection &connection = m_connections.at(id);
    if (connection.watch)
        g_source_remove(connection.watch);
    ::close(connection.fd);
    m_idsByFd.erase(connection.fd);
    m_connections.erase(id);
    m_fullDevice.connectionClosed(id);
    armIdleExit();
}

void Server::armIdleExit()
{
    if (m_idleTimer) {
        g_source_remove(m_idleTimer);
        m_idleTimer = 0;
    }
    // An engaged kill switch keeps the process running even without connections, since its table
    // would vanish with its owner. Otherwise the full waiting time starts again.
    if (m_connections.empty() && !m_fullDevice.holdsAnything())
        m_idleTimer = g_timeout_add_seconds(m_idleSeconds, onIdle, this);
}

} // namespace netd

/*
 * Speaks netd's line protocol over a Unix stream socket, either from the test's own process or
 * from a forked child. Both callers connect through connectTo and collect answers, with any
 * descriptor passed beside them, through receive. NetdCaller polls without blocking, so the event
 * loop keeps turning, and it keeps surplus bytes for the next ask. ForkedCaller's child blocks
 * instead and hands its answer to the parent through a pipe.
 */
#include "NetdCaller.h"

#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

int connectTo(const QString &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toUtf8();
    // A path that would fill sun_path completely is refused, because the zero byte that ends it in
    // the cleared struct must remain.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/** Receives what is there (or waits, without MSG_DONTWAIT); 0 on end, -1 when nothing came. Keeps a passed descriptor. */
ssize_t receive(int fd, QByteArray &into, int &passed, int flags)
{
    char buffer[600];
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, flags | MSG_CMSG_CLOEXEC);
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            // A newly passed descriptor replaces the one held, which is closed first so that it
            // does not leak and keep a TUN device alive.
            if (passed >= 0)
                ::close(passed);
            std::memcpy(&passed, CMSG_DATA(header), sizeof(int));
        }
    }
    if (n > 0)
        into.append(buffer, n);
    return n;
}

// Needs an LF in the buffer: from "ok\nrest" it returns "ok" and leaves "rest" for the next call.
QByteArray takeLine(QByteArray &received)
{
    const qsizetype end = received.indexOf('\n');
    const QByteArray line = received.left(end);
    received.remove(0, end + 1);
    return line;
}

} // namespace

NetdCaller::NetdCaller(const QString &socketPath)
    : m_fd(connectTo(socketPath))
{
}

NetdCaller::~NetdCaller()
{
    close();
}

QByteArray NetdCaller::ask(const QByteArray &bytes)
{
    if (m_fd < 0 || send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
        return {};
    const bool answered = QTest::qWaitFor(
        [&] {
            receive(m_fd, m_received, m_tun, MSG_DONTWAIT);
            return m_received.contains('\n');
        },
        10000);
    return answered ? takeLine(m_received) : QByteArray();
}

bool NetdCaller::endedByNetd()
{
    // An open but silent connection gives -1, so 0 can only mean that the peer closed its end.
    return QTest::qWaitFor([&] { return receive(m_fd, m_received, m_tun, MSG_DONTWAIT) == 0; }, 5000);
}

void NetdCaller::closeTun()
{
    if (m_tun >= 0)
        ::close(m_tun);
    m_tun = -1;
}

void NetdCaller::close()
{
    closeTun();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ForkedCaller::~ForkedCaller()
{
    kill();
}

QByteArray ForkedCaller::ask(const QString &socketPath, uid_t uid, const QByteArray &line)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {};
    m_pid = fork();
    if (m_pid == 0) {
        // The child only makes system calls, then waits to be killed.
        ::close(report[0]);
        // Groups and gid go while the child is still root; after setuid it would no longer have
        // the right to change them.
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(1);
        const int fd = connectTo(socketPath);
        QByteArray answer;
        int tun = -1;
        if (fd >= 0 && send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size()) {
            while (!answer.contains('\n') && receive(fd, answer, tun, 0) > 0) {
            }
        }
        if (write(report[1], answer.constData(), size_t(answer.size())) < 0)
            _exit(1);
        ::close(report[1]);
        while (true)
            pause();
    }
    ::close(report[1]);
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    QByteArray answer;
    const bool reported = QTest::qWaitFor(
        [&] {
            char buffer[600];
            const ssize_t n = read(report[0], buffer, sizeof buffer);
            if (n > 0)
                answer.append(buffer, n);
            // Zero means that the child ended without a full line; it can show up because the
            // parent closed its own copy of the write end.
            return n == 0 || answer.contains('\n');
        },
        10000);
    ::close(report[0]);
    return reported && answer.contains('\n') ? answer.left(answer.indexOf('\n')) : QByteArray();
}

void ForkedCaller::kill()
{
    // Also keeps -1 away from the system call, where it would signal every process the test may
    // signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    // Reaping waits until the child is gone, so its socket and TUN descriptor are closed when this
    // returns.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

/*
 * Sends one-line requests to the privileged helper over a local socket and turns its answers into
 * results for the callers. Each request gets an Exchange of its own, which ask() takes through
 * connect and write and readAnswer() through as many reads as the line needs. All ways out, the
 * time limit included, meet in Exchange::finish, which runs the callback once. An empty answer
 * means that the connection failed, while failures after it mostly come as an "error " line made
 * up here. m_held keeps the latest exchange, and with it its connection, until abandon() or the
 * next request.
 */
#include "NetHelperClient.h"

#include <asio/connect.hpp>
#include <asio/write.hpp>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr auto notInstalled = "Full-device mode needs the network helper tarnwick-netd, which is not installed or not running";

void closeDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    // Resetting to -1 makes a second call on the same variable harmless.
    descriptor = -1;
}

/** The helper's "error <text>" as a user reads it; anything that is not an answer, as such. */
std::string errorOf(const std::string &answer)
{
    // The size check demands some text after the six characters of the prefix: "error no
    // permission" becomes "Full-device mode: no permission", while a bare "error " counts as not
    // understood.
    if (answer.rfind("error ", 0) == 0 && answer.size() > 6)
        return "Full-device mode: " + answer.substr(6);
    return "Full-device mode: the network helper gave an answer this version does not understand";
}

} // namespace

// The state of one request, shared by its pending handlers. Its destructor closes a descriptor
// that arrived but was never handed over, for example when the line after it stayed incomplete.
struct NetHelperClient::Exchange
{
    explicit Exchange(const asio::any_io_executor &executor) : socket(executor), timer(executor) {}
    ~Exchange() { closeDescriptor(descriptor); }
    /** Hands the answer over once: the first of the answer, a failure and the time limit. */
    void finish(std::string answer, int passed)
    {
        timer.cancel();
        // Emptying `done` before the call makes later outcomes find nothing to run, and their
        // descriptor is closed instead. It also frees what the callback captured: a session
        // waiting for "up" holds this client, which holds the exchange, so they would otherwise
        // keep each other alive.
        if (const auto handOver = std::exchange(done, nullptr))
            handOver(std::move(answer), passed);
        else
            closeDescriptor(passed);
    }
    asio::local::stream_protocol::socket socket;
    asio::steady_timer timer;
    std::string request;
    std::string line;
    int descriptor = -1;
    std::function<void(std::string answer, int descriptor)> done;
};

NetHelperClient::NetHelperClient(asio::any_io_executor executor, std::string socketPath)
    : m_executor(std::move(executor)), m_socketPath(std::move(socketPath))
{
}

void NetHelperClient::up(const std::string &relayAddress, std::uint16_t relayPort, bool killSwitch, std::uint16_t tcpPort4, std::uint16_t tcpPort6,
                         std::function<void(CaptureDevice)> done)
{
    abandon();
    const std::string request = "up " + relayAddress + ' ' + std::to_string(relayPort) + (killSwitch ? " 1 " : " 0 ") + std::to_string(tcpPort4) + ' '
                              + std::to_string(tcpPort6);
    ask(request, upTimeLimit, [done = std::move(done)](const std::string &answer, int descriptor) {
        CaptureDevice device;
        // Success needs both a device name and a descriptor: "ok tun0" with one gives the name
        // "tun0", without one it is an error.
        if (answer.rfind("ok ", 0) == 0 && answer.size() > 3 && descriptor >= 0) {
            device.descriptor = descriptor;
            device.name = answer.substr(3);
        } else {
            closeDescriptor(descriptor);
            device.error = answer.empty() ? notInstalled : errorOf(answer);
        }
        done(std::move(device));
    });
}

void NetHelperClient::down(std::function<void(std::string error)> done)
{
    abandon();
    ask("down", downTimeLimit, [done = std::move(done)](const std::string &answer, int descriptor) {
        closeDescriptor(descriptor);
        done(answer == "ok" ? std::string() : answer.empty() ? notInstalled : errorOf(answer));
    });
}

void NetHelperClient::isBlocking(std::function<void(bool blocking)> done)
{
    ask("status", downTimeLimit, [done = std::move(done)](const std::string &answer, int descriptor) {
        closeDescriptor(descriptor);
        // Failures and other answers all count as not blocking.
        done(answer == "ok blocking");
    });
}

void NetHelperClient::abandon()
{
    // Closing makes a handler still waiting on the socket finish with an error, so an unanswered
    // "up" gets its callback later, not from within this call.
    if (const auto held = std::move(m_held)) {
        asio::error_code ignored;
        held->socket.close(ignored);
    }
}

void NetHelperClient::ask(std::string request, std::chrono::seconds timeLimit, std::function<void(std::string answer, int descriptor)> done)
{
    auto exchange = std::make_shared<Exchange>(m_executor);
    exchange->request = std::move(request) + '\n';
    exchange->done = std::move(done);
    // Once the answer is in, no handler holds the exchange any more; this reference alone keeps
    // the connection open.
    m_held = exchange;
    exchange->timer.expires_after(timeLimit);
    exchange->timer.async_wait([exchange](const asio::error_code &error) {
        // finish() cancels the timer, which ends this wait with an error; only a real expiry
        // counts.
        if (!error)
            exchange->finish("error the network helper did not answer in time", -1);
    });
    exchange->socket.async_connect(asio::local::stream_protocol::endpoint(m_socketPath), [this, self = shared_from_this(), exchange](const asio::error_code &error) {
        if (error) {
            exchange->finish({}, -1);
            return;
        }
        asio::async_write(exchange->socket, asio::buffer(exchange->request), [this, self, exchange](const asio::error_code &error, std::size_t) {
            if (error)
                exchange->finish({}, -1);
            else
                readAnswer(exchange);
        });
    });
}

/** Reads up to the line's end with recvmsg, which also takes a descriptor passed along. */
void NetHelperClient::readAnswer(const std::shared_ptr<Exchange> &exchange)
{
    // Waits for readiness only, since an ordinary Asio read would lose the descriptor sent along
    // with the bytes.
    exchange->socket.async_wait(asio::socket_base::wait_read, [this, self = shared_from_this(), exchange](const asio::error_code &error) {
        if (error) {
            exchange->finish({}, -1);
            return;
        }
        char bytes[maxLine];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        // Offers only the room left in the line: with 500 bytes held, at most 12 more are read. It
        // cannot reach zero, because a full line without an end is refused below.
        iovec part{bytes, maxLine - exchange->line.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_DONTWAIT keeps a false wake-up from blocking the Asio thread, and MSG_CMSG_CLOEXEC
        // keeps the descriptor out of programs this process starts.
        const ssize_t received = ::recvmsg(exchange->socket.native_handle(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); received >= 0 && header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS && header->cmsg_len == CMSG_LEN(sizeof(int))) {
                closeDescriptor(exchange->descriptor); // only one is expected: keep the last
                std::memcpy(&exchange->descriptor, CMSG_DATA(header), sizeof(int));
            }
        }
        if (received < 0 && (errno == EAGAIN || errno == EINTR)) {
            readAnswer(exchange);
            return;
        }
        // Zero bytes means that the helper closed the connection; MSG_CTRUNC means that control
        // data did not fit, so a descriptor may be missing.
        if (received <= 0 || (message.msg_flags & MSG_CTRUNC)) {
            exchange->finish("error the network helper ended without an answer", -1);
            return;
        }
        exchange->line.append(bytes, std::size_t(received));
        const auto end = exchange->line.find('\n');
        if (end == std::string::npos) {
            if (exchange->line.size() >= maxLine)
                exchange->finish("error the network helper's answer is too long", -1);
            else
                readAnswer(exchange);
            return;
        }
        // Taken out of the exchange first, or its destructor would close a descriptor that the
        // receiver now owns.
        const int descriptor = std::exchange(exchange->descriptor, -1);
        exchange->finish(exchange->line.substr(0, end), descriptor);
    });
}

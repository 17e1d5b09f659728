/*
 * Binds a UDP socket in the constructor, then echoes datagrams from a second thread until the
 * destructor raises the stop flag and joins it.
 */
#include "UdpEcho.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

UdpEcho::UdpEcho(std::uint16_t port)
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t size = sizeof address;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    // With port 0 the kernel picks the port, so the number is read back through getsockname(); a
    // failed bind has returned by now and leaves it 0.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

UdpEcho::~UdpEcho()
{
    m_stopping = true;
    // No thread was started if the bind failed. The join comes before the close so that run()
    // never polls a closed descriptor.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_socket);
}

void UdpEcho::run()
{
    std::vector<char> buffer(65536);
    // Wakes every 100 ms to see whether it should stop: bounded by the test's own lifetime.
    while (!m_stopping) {
        pollfd readable{m_socket, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        sockaddr_storage from{};
        socklen_t fromSize = sizeof from;
        const ssize_t received = ::recvfrom(m_socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (received < 0)
            continue;
        ++m_received;
        ::sendto(m_socket, buffer.data(), std::size_t(received), 0, reinterpret_cast<sockaddr *>(&from), fromSize);
    }
}

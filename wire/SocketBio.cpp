#include "SocketBio.h"

#include <openssl/bio.h>

#ifdef _WIN32

namespace wire {

// Windows raises no SIGPIPE: OpenSSL's own socket BIO is the one.
BIO *newSocketBio(int descriptor)
{
    return BIO_new_socket(descriptor, BIO_NOCLOSE);
}

} // namespace wire

#else

#include "BioMethod.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace wire {
namespace {

int descriptorOf(BIO *bio)
{
    return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

/** Marks a failed call as one to repeat once the socket is ready, as OpenSSL's socket BIO does. */
void noteRetry(BIO *bio, long result, bool reading)
{
    if (result >= 0 || !BIO_sock_should_retry(int(result)))
        return;
    if (reading)
        BIO_set_retry_read(bio);
    else
        BIO_set_retry_write(bio);
}

int socketWrite(BIO *bio, const char *data, int size)
{
    BIO_clear_retry_flags(bio);
    errno = 0;
    const long written = ::send(descriptorOf(bio), data, std::size_t(size), MSG_NOSIGNAL);
    noteRetry(bio, written, false);
    return int(written);
}

int socketRead(BIO *bio, char *data, int size)
{
    BIO_clear_retry_flags(bio);
    errno = 0;
    const long received = ::recv(descriptorOf(bio), data, std::size_t(size), 0);
    if (received == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF); // lets OpenSSL tell a truncated stream from a clean close
    noteRetry(bio, received, true);
    return int(received);
}

int socketPuts(BIO *bio, const char *text)
{
    int size = 0;
    while (text[size] != '\0')
        ++size;
    return socketWrite(bio, text, size);
}

long socketControl(BIO *bio, int command, long, void *)
{
    switch (command) {
    case BIO_CTRL_FLUSH: // nothing is held here; the buffer above flushes into the socket
    case BIO_CTRL_DUP:
        return 1;
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

BIO_METHOD *socketMethod()
{
    // Made once, thread-safe by the static's initialisation, kept for the process's life.
    static BIO_METHOD *method = newBioMethod(BIO_TYPE_DESCRIPTOR, "tarnwick socket",
                                             {.read = socketRead, .write = socketWrite, .puts = socketPuts, .control = socketControl});
    return method;
}

} // namespace

BIO *newSocketBio(int descriptor)
{
    BIO_METHOD *method = socketMethod();
    BIO *bio = method ? BIO_new(method) : nullptr;
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void *>(std::intptr_t(descriptor)));
    return bio;
}

} // namespace wire

#endif

#include "InboxBio.h"

#include "BioMethod.h"

#include <openssl/bio.h>

#include <algorithm>
#include <cstring>

namespace wire {
namespace {

/** The largest TLS record on the wire (TLS 1.3: 2^14 bytes of text plus 256 of expansion, and
 *  the header): a record that is not all here yet always fits the room left after a move. */
constexpr std::size_t largestRecord = 16384 + 256 + 5;

Inbox &inboxOf(BIO *bio)
{
    return *static_cast<Inbox *>(BIO_get_data(bio));
}

int inboxRead(BIO *bio, char *data, int size)
{
    BIO_clear_retry_flags(bio);
    Inbox &inbox = inboxOf(bio);
    if (inbox.unread() == 0) {
        if (!inbox.atEnd())
            BIO_set_retry_read(bio);
        return inbox.atEnd() ? 0 : -1;
    }
    return int(inbox.take(data, std::size_t(std::max(size, 0))));
}

long inboxControl(BIO *bio, int command, long, void *)
{
    switch (command) {
    case BIO_CTRL_PENDING:
        return long(inboxOf(bio).unread());
    case BIO_CTRL_EOF: // lets OpenSSL tell a truncated stream from a clean close
        return inboxOf(bio).atEnd() ? 1 : 0;
    case BIO_CTRL_FLUSH:
        return 1;
    default:
        return 0;
    }
}

BIO_METHOD *inboxMethod()
{
    // Made once, thread-safe by the static's initialisation, kept for the process's life.
    static BIO_METHOD *method = newBioMethod(0, "tarnwick inbox", {.read = inboxRead, .control = inboxControl});
    return method;
}

} // namespace

std::span<char> Inbox::room()
{
    if (unread() == 0) {
        m_begin = m_end = 0;
    } else if (m_bytes.size() - m_end < largestRecord) {
        std::memmove(m_bytes.data(), m_bytes.data() + m_begin, unread());
        m_end -= m_begin;
        m_begin = 0;
    }
    return {m_bytes.data() + m_end, m_bytes.size() - m_end};
}

std::size_t Inbox::take(char *out, std::size_t most)
{
    const std::size_t size = std::min(most, unread());
    std::memcpy(out, m_bytes.data() + m_begin, size);
    m_begin += size;
    return size;
}

BIO *newInboxBio(Inbox &inbox)
{
    BIO_METHOD *method = inboxMethod();
    BIO *bio = method ? BIO_new(method) : nullptr;
    if (bio)
        BIO_set_data(bio, &inbox);
    return bio;
}

} // namespace wire

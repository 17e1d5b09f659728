#pragma once

#include <cstddef>
#include <span>
#include <vector>

typedef struct bio_st BIO;

namespace wire {

/**
 * @brief Bytes received from a socket that OpenSSL has not read yet, in one buffer of fixed
 * size: the socket's reader fills it, OpenSSL takes records from it through `newInboxBio`.
 */
class Inbox
{
public:
    explicit Inbox(std::size_t capacity) : m_bytes(capacity) {}

    /** Room for the next receive at the end; unread bytes move to the front when little is left. */
    std::span<char> room();
    /** The receive put `size` bytes at the start of `room()`. */
    void received(std::size_t size) { m_end += size; }
    /** The peer closed its side: once the unread bytes are taken, reads see the end. */
    void ended() { m_ended = true; }

    std::size_t unread() const { return m_end - m_begin; }
    bool atEnd() const { return m_ended && unread() == 0; }
    /** Moves up to `most` unread bytes to `out`; how many. */
    std::size_t take(char *out, std::size_t most);

private:
    std::vector<char> m_bytes;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_ended = false;
};

/**
 * An OpenSSL BIO that reads from `inbox` (which stays the caller's and must outlive it): empty,
 * it asks to be retried once more bytes are there, as a non-blocking socket would. Null when
 * OpenSSL cannot make it.
 */
BIO *newInboxBio(Inbox &inbox);

} // namespace wire

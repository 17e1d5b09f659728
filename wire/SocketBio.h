#pragma once

typedef struct bio_st BIO;

namespace wire {

/**
 * @brief An OpenSSL BIO on a connected socket that never raises SIGPIPE: it writes with
 * `send(MSG_NOSIGNAL)` where OpenSSL's own socket BIO calls plain `write()`, which kills the
 * whole process when the peer has already reset the connection. The descriptor stays the
 * caller's (not closed with the BIO). Null when OpenSSL cannot make it.
 */
BIO *newSocketBio(int descriptor);

} // namespace wire

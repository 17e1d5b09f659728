#pragma once

#include "MuxLink.h"

#include <functional>
#include <string>

/** The first exchange on a fresh TLS connection, before the link carries streams. */
namespace wire {

using FrameHandler = std::function<void(const asio::error_code &error, FrameType type, std::vector<std::uint8_t> payload)>;

/** Reads exactly one frame of stream 0; a malformed header is `asio::error::invalid_argument`. */
void readFrame(TlsSocket &tls, FrameHandler done);
/** Writes one frame of stream 0. */
void writeFrame(TlsSocket &tls, FrameType type, std::vector<std::uint8_t> payload, std::function<void(const asio::error_code &)> done);

/** TLS 1.3 only, peers verified against the system roots and `extraCaPem` (may be empty). */
asio::ssl::context clientContext(const std::string &extraCaPem);
/** TLS 1.3 only, with the given certificate chain and key (PEM texts); throws on bad PEM. */
asio::ssl::context serverContext(const std::string &certificateChainPem, const std::string &privateKeyPem);
/**
 * Makes the client check that the certificate names `host` (an address or a name) and sends SNI
 * for names. False when OpenSSL cannot take `host`: then nothing would check the name, and the
 * connection must not go on.
 */
[[nodiscard]] bool expectPeerName(TlsSocket &tls, const std::string &host);

} // namespace wire

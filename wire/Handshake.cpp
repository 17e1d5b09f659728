/*
 * Exchanges single frames on stream 0 and sets up TLS for both ends of the tunnel. A client makes
 * its context, then applies expectPeerName to the socket before the TLS handshake, because the
 * name to verify and the SNI must be in place by then. The frame functions share ownership of
 * their buffers with the completion handlers but hold the socket by reference, so it must outlive
 * each operation.
 */
#include "Handshake.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace wire {

void readFrame(TlsSocket &tls, FrameHandler done)
{
    auto header = std::make_shared<std::array<std::uint8_t, headerSize>>();
    tls.async_read_exactly(asio::buffer(*header), [&tls, header, done = std::move(done)](const asio::error_code &error, std::size_t) mutable {
        if (error) {
            done(error, FrameType::Hello, {});
            return;
        }
        const std::optional<FrameHeader> read = readHeader(header->data());
        // An unreadable header and a nonzero stream both end here, before a payload is allocated
        // by the peer's length.
        if (!read || read->stream != 0) {
            done(asio::error::invalid_argument, FrameType::Hello, {});
            return;
        }
        auto payload = std::make_shared<std::vector<std::uint8_t>>(read->length);
        tls.async_read_exactly(asio::buffer(*payload), [type = read->type, payload, done = std::move(done)](const asio::error_code &error, std::size_t) {
            // The handler runs on failure too, with a buffer that may be partly filled, so it must
            // look at the error first.
            done(error, type, std::move(*payload));
        });
    });
}

void writeFrame(TlsSocket &tls, FrameType type, std::vector<std::uint8_t> payload, std::function<void(const asio::error_code &)> done)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    appendFrame(*bytes, type, 0, payload);
    tls.async_write(asio::buffer(*bytes), [bytes, done = std::move(done)](const asio::error_code &error, std::size_t) { done(error); });
}

namespace {
// AES-128-GCM first: as strong as the tunnel needs and the cheapest with AES instructions.
constexpr char cipherSuites[] = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

void tls13Only(asio::ssl::context &context)
{
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_3_VERSION);
    SSL_CTX_set_ciphersuites(context.native_handle(), cipherSuites);
}
} // namespace

asio::ssl::context clientContext(const std::string &extraCaPem)
{
    asio::ssl::context context(asio::ssl::context::tls_client);
    tls13Only(context);
    context.set_default_verify_paths();
    if (!extraCaPem.empty())
        context.add_certificate_authority(asio::buffer(extraCaPem));
    context.set_verify_mode(asio::ssl::verify_peer);
    return context;
}

asio::ssl::context serverContext(const std::string &certificateChainPem, const std::string &privateKeyPem)
{
    asio::ssl::context context(asio::ssl::context::tls_server);
    tls13Only(context);
    context.use_certificate_chain(asio::buffer(certificateChainPem));
    context.use_private_key(asio::buffer(privateKeyPem), asio::ssl::context::pem);
    return context;
}

bool expectPeerName(TlsSocket &tls, const std::string &host)
{
    X509_VERIFY_PARAM *param = SSL_get0_param(tls.native_handle());
    asio::error_code error;
    asio::ip::make_address(host, error);
    if (!error)
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    // OpenSSL takes an empty name as no name check at all, so an empty host fails first.
    return !host.empty() && X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1
        && SSL_set_tlsext_host_name(tls.native_handle(), host.c_str()) == 1;
}

} // namespace wire

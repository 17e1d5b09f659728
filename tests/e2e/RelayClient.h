#pragma once

#include "Frame.h"

#include <QString>

#include <optional>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

/**
 * @brief A client of a relay that speaks the tunnel's frames itself and blocks, for tests of what
 * a careless or hostile peer can do: TCP from a chosen loopback address, TLS 1.3 trusting one
 * CA, then any frames at all. Every wait has a time limit.
 */
class RelayClient
{
public:
    struct Received
    {
        wire::FrameType type;
        std::uint32_t stream;
        std::vector<std::uint8_t> payload;
    };

    RelayClient() = default;
    ~RelayClient();
    RelayClient(const RelayClient &) = delete;
    RelayClient &operator=(const RelayClient &) = delete;

    /** TCP from `source` to the relay on 127.0.0.1; an error text, or empty. */
    QString connectTcp(quint16 port, const char *source = "127.0.0.1");
    /** The TLS handshake on the connection; an error text, or empty. */
    QString startTls(const QString &caFile);
    /** TCP, TLS and Hello; the relay's Welcome, or none when it closed instead. */
    std::optional<wire::Welcome> handshake(quint16 port, const QString &caFile, const wire::Hello &hello, const char *source = "127.0.0.1");

    /** Writes all of `bytes`; false when the connection failed or a write made no progress for `stallMs`. */
    bool send(const std::vector<std::uint8_t> &bytes, int stallMs = 5000);
    /** The next frame, or none when the relay closed or `timeoutMs` passed. */
    std::optional<Received> next(int timeoutMs);
    /** Reads and drops whatever comes until the relay closes (true) or `timeoutMs` pass. */
    bool closedByPeer(int timeoutMs);
    void close();

private:
    /** Reads into the frame reader; false on close or when nothing came in `timeoutMs`. */
    bool receive(int timeoutMs);

    int m_socket = -1;
    SSL_CTX *m_context = nullptr;
    SSL *m_ssl = nullptr;
    wire::FrameReader m_reader;
    bool m_peerClosed = false;
};

/** Frames for a test to send. */
std::vector<std::uint8_t> openFrame(std::uint32_t stream, const std::string &host, std::uint16_t port);
std::vector<std::uint8_t> pingFrame();

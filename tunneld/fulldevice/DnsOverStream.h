#pragma once

#include "Packet.h"

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class TunnelClient;

/**
 * @brief Answers the DNS queries that applications send over UDP through one tunnel stream to
 * the relay's resolver, as DNS over TCP: each query goes out with a 16-bit id of its own (so
 * that equal ids of different applications cannot be confused), answers come back in any order
 * and are handed over with the application's id restored. The stream is opened at the first
 * query and again after the resolver or the link closed it; what the closed one left unanswered
 * is asked once more on the new one.
 *
 * The stream's local end is one end of a socket pair: the link reads and writes it as it does
 * any application's socket. Lives on the engine's Asio thread.
 */
class DnsOverStream : public std::enable_shared_from_this<DnsOverStream>
{
public:
    /** Gets each answer, id restored, with the query's endpoints; the answer lies in a buffer of the caller's. */
    using Answer = std::function<void(const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> answer)>;

    DnsOverStream(asio::io_context &io, std::weak_ptr<TunnelClient> tunnel, Answer answer);

    /** Sends one query (a DNS message) on its way; dropped when too many wait or it is malformed. */
    void ask(const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> query);
    void stop();

    /** Queries waiting for their answer at once; more are dropped (the application asks again). */
    static constexpr std::size_t maxWaiting = 256;
    /** How long a query may wait for its answer. */
    static constexpr auto timeLimit = std::chrono::seconds(5);

private:
    struct Waiting
    {
        capture::Endpoint client;
        capture::Endpoint server;
        std::uint16_t applicationId;
        std::chrono::steady_clock::time_point asked;
        std::vector<std::uint8_t> framed; ///< as sent, for a second try on a new stream
        bool resent;
    };

    bool open();
    void readLength();
    void readAnswer(std::size_t length);
    void send(const std::vector<std::uint8_t> &framed);
    void writeNext();
    /** The stream ended: its unanswered queries go once more on a new one. */
    void reopen();
    void closeStream();
    void sweep();

    asio::io_context &m_io;
    std::weak_ptr<TunnelClient> m_tunnel;
    Answer m_answer;
    std::unique_ptr<asio::local::stream_protocol::socket> m_stream;
    /** Counts the streams opened, so that a closed one's late handlers do nothing. */
    std::uint64_t m_generation = 0;
    asio::steady_timer m_sweep;
    std::array<std::uint8_t, 2> m_length{};
    std::vector<std::uint8_t> m_reply;
    std::vector<std::vector<std::uint8_t>> m_outgoing;
    bool m_writing = false;
    bool m_stopped = false;
    std::uint16_t m_nextId = 0;
    std::unordered_map<std::uint16_t, Waiting> m_waiting;
};

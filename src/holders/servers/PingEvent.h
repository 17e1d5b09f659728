#pragma once

#include <QString>

#include <optional>

/**
 * @brief One event of a ping run: a reply with its round-trip time, an error (time-out,
 * unreachable host, unknown host …; an unreachable report also carries a reply record without
 * a time), or the closing summary, which carries neither.
 */
struct PingEvent
{
    /** A packet came back; `rttMs` is empty when it was an error report rather than an echo. */
    struct Reply
    {
        std::optional<double> rttMs;
    };

    std::optional<Reply> reply;
    std::optional<QString> error;
    /** The echo request's number when the tool names it. */
    std::optional<int> sequence;

    bool isSummary() const { return !reply && !error; }

    static PingEvent echo(double rttMs, std::optional<int> sequence = {}) { return {Reply{rttMs}, {}, sequence}; }
    static PingEvent failure(QString error, std::optional<int> sequence = {}) { return {{}, std::move(error), sequence}; }
    /** An error that a host other than the target sent back in place of the echo. */
    static PingEvent failedReply(QString error, std::optional<int> sequence = {})
    {
        return {Reply{}, std::move(error), sequence};
    }
    static PingEvent summary() { return {}; }
};

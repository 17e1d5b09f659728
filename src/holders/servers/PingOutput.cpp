/*
 * Matches one trimmed line of ping output against a tool's patterns and gives the event it stands
 * for, or none. Each tool has its own parser, which tries the echo first, then the error forms,
 * and the statistics heading last. On Windows that order matters, because the pattern for an error
 * reply also fits an ordinary echo. Only the Linux parser fills in a sequence number, read from
 * icmp_seq.
 */
#include "PingOutput.h"

#include <QRegularExpression>

namespace {

std::optional<int> sequenceOf(const QRegularExpressionMatch &match)
{
    bool ok = false;
    // toInt gives 0 when it fails, and 0 could pass for a real number, so the flag decides whether
    // there is a sequence.
    const int sequence = match.capturedView(u"seq").toInt(&ok);
    return ok ? std::optional<int>(sequence) : std::nullopt;
}

} // namespace

namespace PingOutput {

std::optional<PingEvent> parseWindowsLine(QStringView line)
{
    static const QRegularExpression echo(
        QStringLiteral(R"(^Reply from [^ ]+: bytes=\d+ time(?<bound>[=<])(?<ms>\d{1,9})ms TTL=\d+$)"));
    // Another host answering in place of the target: "Reply from 10.0.0.1: Destination host unreachable."
    static const QRegularExpression failedReply(QStringLiteral(R"(^Reply from [^ ]+: (?<text>.+)$)"));
    static const QStringList standaloneErrors = {
        QStringLiteral("Request timed out."),        QStringLiteral("Destination host unreachable."),
        QStringLiteral("Destination net unreachable."), QStringLiteral("General failure."),
        QStringLiteral("Hardware error."),           QStringLiteral("TTL expired in transit."),
    };

    // Cutting the output at line feeds leaves the carriage return of a Windows line in place, and
    // the patterns anchored at the end would not match with it. The trimmed view still points into
    // the caller's text, so events copy what they keep.
    const QStringView text = line.trimmed();
    if (const auto match = echo.match(text); match.hasMatch()) {
        // "time<1ms": under a millisecond, which counts as 0 whole milliseconds.
        const double ms = match.capturedView(u"bound") == u"<" ? 0.0 : match.capturedView(u"ms").toDouble();
        return PingEvent::echo(ms);
    }
    if (const auto match = failedReply.match(text); match.hasMatch())
        return PingEvent::failedReply(match.captured(u"text"));
    // These lines name no replying host, so the event carries an error but no reply record.
    if (standaloneErrors.contains(text) || text.startsWith(u"PING: ")
        || text.startsWith(u"Ping request could not find host"))
        return PingEvent::failure(text.toString());
    if (text.startsWith(u"Ping statistics for "))
        return PingEvent::summary();
    return std::nullopt;
}

std::optional<PingEvent> parseLinuxLine(QStringView line)
{
    // At most nine digits keeps the sequence within int. The fraction is optional, so both
    // "time=12 ms" and "time=0.045 ms" match.
    static const QRegularExpression echo(QStringLiteral(
        R"(^\d+ bytes from [^ ]+: icmp_seq=(?<seq>\d{1,9}) ttl=\d+ time=(?<ms>\d{1,9}(\.\d+)?) ms$)"));
    static const QRegularExpression missing(QStringLiteral(R"(^no answer yet for icmp_seq=(?<seq>\d{1,9})$)"));
    // An ICMP error from a router: "From 10.0.0.1 icmp_seq=1 Destination Host Unreachable".
    static const QRegularExpression failedReply(QStringLiteral(R"(^From [^ ]+ icmp_seq=(?<seq>\d{1,9}) (?<text>.+)$)"));
    static const QRegularExpression statistics(QStringLiteral(R"(^--- .* ping statistics ---$)"));

    const QStringView text = line.trimmed();
    // A duplicate answers a request that already counted.
    if (text.endsWith(u"(DUP!)"))
        return std::nullopt;
    if (const auto match = echo.match(text); match.hasMatch())
        return PingEvent::echo(match.capturedView(u"ms").toDouble(), sequenceOf(match));
    // The sequence goes along so that PingOutputReader can recognise an echo for the same request
    // that arrives later.
    if (const auto match = missing.match(text); match.hasMatch())
        return PingEvent::failure(text.toString(), sequenceOf(match));
    if (const auto match = failedReply.match(text); match.hasMatch())
        return PingEvent::failedReply(match.captured(u"text"), sequenceOf(match));
    // The tool's own complaints: "ping: nowhere.invalid: Name or service not known", send failures.
    if (text.startsWith(u"ping: "))
        return PingEvent::failure(text.toString());
    // Only the heading gives a summary; the loss and time figures below it match no pattern and
    // end in the empty result.
    if (statistics.match(text).hasMatch())
        return PingEvent::summary();
    return std::nullopt;
}

} // namespace PingOutput

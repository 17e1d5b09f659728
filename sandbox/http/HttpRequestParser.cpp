/*
 * Cuts requests one at a time out of a growing buffer. append() only collects; next() finds the
 * blank line, lets parseHead() check the head and set the body length, then waits for the body. A
 * parsed head is remembered between calls in m_headLength, and bytes behind a finished request
 * stay for the next call. A failure is final.
 */
#include "HttpRequestParser.h"

namespace {
constexpr QByteArrayView headEnd = "\r\n\r\n";

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

bool hasControlCharacters(const QByteArray &text)
{
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            return true;
    }
    return false;
}
} // namespace

HttpRequestParser::HttpRequestParser(Limits limits) : m_limits(limits)
{
}

void HttpRequestParser::append(const QByteArray &bytes)
{
    m_buffer += bytes;
}

HttpRequestParser::State HttpRequestParser::fail(int status, QByteArray text)
{
    // A status other than 0 marks the parser as failed, and next() then answers Failed on every
    // later call.
    m_failureStatus = status;
    m_failureText = std::move(text);
    m_buffer.clear();
    return State::Failed;
}

HttpRequestParser::State HttpRequestParser::next()
{
    if (m_failureStatus != 0)
        return State::Failed;

    if (m_headLength < 0) {
        const qsizetype end = m_buffer.indexOf(headEnd);
        if (end < 0) {
            if (m_buffer.size() > m_limits.headBytes)
                return fail(431, "Request head too large");
            return State::NeedMore;
        }
        // A head that arrives whole in one piece never meets the size check above, so its length
        // is checked here too.
        if (end + headEnd.size() > m_limits.headBytes)
            return fail(431, "Request head too large");
        m_request = HttpRequest();
        // The two extra bytes keep the last line's CR LF and leave out the blank line: for "GET /
        // HTTP/1.1" and a blank line, `end` is 14 and 16 bytes are passed.
        if (!parseHead(m_buffer.left(end + 2)))
            return State::Failed;
        m_headLength = end + headEnd.size();
    }

    // While the body is incomplete m_headLength stays set, so the next call comes straight here
    // and does not parse the head again.
    if (m_buffer.size() < m_headLength + m_bodyLength)
        return State::NeedMore;
    m_request.body = m_buffer.mid(m_headLength, m_bodyLength);
    m_buffer.remove(0, m_headLength + m_bodyLength);
    m_headLength = -1;
    m_bodyLength = 0;
    return State::Complete;
}

bool HttpRequestParser::parseHead(const QByteArray &head)
{
    // Every line of the head, the last included, ends in CR LF.
    QList<QByteArray> lines = head.split('\n');
    // Splitting leaves an empty piece behind the last line feed. The request line always remains,
    // even if it is empty.
    lines.removeLast();
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r')) {
            fail(400, "Lines must end in CR LF");
            return false;
        }
        line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.first().split(' ');
    // Two spaces in a row make a fourth, empty part, so such a line is refused.
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/')
        || hasControlCharacters(requestLine[1])) {
        fail(400, "Malformed request line");
        return false;
    }
    const QByteArray &version = requestLine[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        fail(505, "Only HTTP/1.0 and HTTP/1.1 are spoken here");
        return false;
    }
    m_request.method = requestLine[0];
    const QByteArray &target = requestLine[1];
    const qsizetype query = target.indexOf('?');
    m_request.path = query < 0 ? target : target.left(query);

    if (lines.size() - 1 > m_limits.headerCount) {
        fail(431, "Too many header fields");
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon).toLower();
        const QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed();
        // A line without a colon has an empty name and fails here. The name is not trimmed, so
        // "Host : x" fails as well.
        if (!isToken(name) || hasControlCharacters(value)) {
            fail(400, "Malformed header field");
            return false;
        }
        m_request.headers.append({name, value});
    }

    // Refused rather than ignored: the chunks would otherwise stay in the buffer and be read as
    // the next request.
    if (!m_request.header("transfer-encoding").isNull()) {
        fail(501, "Transfer-Encoding is not supported; send Content-Length");
        return false;
    }
    m_bodyLength = 0;
    int lengthHeaders = 0;
    for (const auto &[name, value] : std::as_const(m_request.headers)) {
        if (name != "content-length")
            continue;
        bool ok = false;
        const qlonglong length = value.toLongLong(&ok);
        // A second Content-Length is refused even when it repeats the first. The sign checks catch
        // "+5" and "-0", which convert to acceptable numbers.
        if (++lengthHeaders > 1 || !ok || length < 0 || value.startsWith('+') || value.startsWith('-')) {
            fail(400, "Malformed Content-Length");
            return false;
        }
        if (length > m_limits.bodyBytes) {
            fail(413, "Request body too large");
            return false;
        }
        m_bodyLength = length;
    }

    const QByteArray connection = m_request.header("connection").toLower();
    // HTTP/1.1 stays open unless the peer says "close"; HTTP/1.0 closes unless it asks for
    // "keep-alive".
    m_request.keepAlive = version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    return true;
}

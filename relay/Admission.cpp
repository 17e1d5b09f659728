/*
 * Takes a connection through a chain of asynchronous steps: first TLS bytes, TLS handshake, Hello,
 * local verdict, subscription answer, Welcome. Each step starts the next from its completion
 * handler, and the handlers share one Arrival, which their shared_ptr keeps alive. A connection
 * leaves the chain through settle(), after which steps still pending find `settled` set and stop.
 * The deadline timer runs beside the chain until then, so a slow subscription answer or a stalled
 * Welcome counts against it too.
 */
#include "Admission.h"

#include "Handshake.h"
#include "LogCategories.h"
#include "TunnelConfig.h"

#include <openssl/crypto.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace relay {
namespace {

// CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not tell
// how much of a guess was right. Lengths are compared first because it reads given.size() bytes
// from both sides.
bool sameDigest(const QString &expected, const std::string &given)
{
    const QByteArray bytes = expected.toLatin1();
    return std::size_t(bytes.size()) == given.size() && CRYPTO_memcmp(bytes.constData(), given.data(), given.size()) == 0;
}

// Takes plain decimal digits in one spelling only: `0` and `120` pass, while an empty text, `007`,
// `+5` and `-5` do not. Twelve digits at most keep the value far below the limit of qint64.
std::optional<qint64> secondsFrom(const std::string &text)
{
    if (text.empty() || text.size() > 12 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString textOf(const asio::ip::address &address)
{
    return QString::fromStdString(address.to_string());
}

} // namespace

/** A TLS connection between accept and the end of its first handshake. */
struct Admission::Arrival
{
    Arrival(asio::ip::tcp::socket socket, asio::ip::address from, asio::ssl::context &tls)
        : stream(std::make_unique<wire::TlsSocket>(std::move(socket), tls)), from(std::move(from)), timer(stream->get_executor())
    {
    }
    // Declared before `timer`, which is built from its executor.
    std::unique_ptr<wire::TlsSocket> stream;
    asio::ip::address from;
    asio::steady_timer timer;
    Clock::time_point accepted = Clock::now();
    std::list<ArrivalPtr>::iterator place; ///< in `Admission::m_arrivals`
    bool settled = false;
};

Admission::Admission(const RelaySettings &settings, SessionTable &sessions, PeerWarnings &warnings, AskSubscription askSubscription, Admitted admitted)
    : m_settings(settings), m_sessions(sessions), m_warnings(warnings), m_askSubscription(std::move(askSubscription)), m_admitted(std::move(admitted))
{
}

// Room is made before the newcomer joins the list, so it is not counted and cannot be the one
// dropped.
void Admission::arrive(asio::ip::tcp::socket socket, const asio::ip::address &from, asio::ssl::context &tls)
{
    makeRoomFor(from);
    auto arrival = std::make_shared<Arrival>(std::move(socket), from, tls);
    arrival->place = m_arrivals.insert(m_arrivals.end(), arrival);
    awaitTlsHello(arrival);
}

/**
 * Over a cap on unsettled connections, the oldest one under it goes: whoever fills the
 * table must keep doing so, while an honest client's handshake takes milliseconds.
 */
void Admission::makeRoomFor(const asio::ip::address &from)
{
    const auto sameSource = [&from](const ArrivalPtr &arrival) { return arrival->from == from; };
    const std::size_t fromSource = std::size_t(std::count_if(m_arrivals.begin(), m_arrivals.end(), sameSource));
    // The source's own cap comes first: at a cap of 4, a fifth connection from one address costs
    // that address its oldest. The test for above 0 keeps find_if from ending without a match when
    // the cap is 0.
    if (fromSource > 0 && fromSource >= m_settings.maxHandshakesPerAddress)
        warnAndDrop(*std::find_if(m_arrivals.begin(), m_arrivals.end(), sameSource), from, "its address has the most unfinished handshakes");
    else if (!m_arrivals.empty() && m_arrivals.size() >= m_settings.maxHandshakes)
        warnAndDrop(m_arrivals.front(), PeerWarnings::relayItself(), "the relay has the most unfinished handshakes");
}

void Admission::expireAt(const ArrivalPtr &arrival, Clock::time_point deadline)
{
    // Moving the expiry cancels the wait already pending, whose handler then gets an error and
    // does nothing; a second call therefore replaces the deadline.
    arrival->timer.expires_at(deadline);
    arrival->timer.async_wait([this, arrival](const asio::error_code &error) {
        if (!error)
            drop(arrival, "its time limit passed");
    });
}

void Admission::awaitTlsHello(const ArrivalPtr &arrival)
{
    // A connection gets the whole time limit only once its TLS hello starts to arrive.
    expireAt(arrival, arrival->accepted + m_settings.helloTimeLimit);
    // Waits for readiness without taking bytes, so the TLS handshake still reads the hello from
    // its start.
    arrival->stream->lowest_layer().async_wait(asio::socket_base::wait_read, [this, arrival](const asio::error_code &error) {
        if (error) {
            drop(arrival, error.message());
            return;
        }
        if (arrival->settled)
            return;
        // Counted from accept, not from now: with limits of 5 and 20 seconds, a hello that starts
        // after 3 leaves 17 for the rest.
        expireAt(arrival, arrival->accepted + m_settings.handshakeTimeLimit);
        tlsHandshake(arrival);
    });
}

void Admission::tlsHandshake(const ArrivalPtr &arrival)
{
    arrival->stream->async_handshake(asio::ssl::stream_base::server, [this, arrival](const asio::error_code &error) {
        if (error) {
            drop(arrival, "TLS failed: " + error.message());
            return;
        }
        if (arrival->settled)
            return;
        readHello(arrival);
    });
}

void Admission::readHello(const ArrivalPtr &arrival)
{
    wire::readFrame(*arrival->stream, [this, arrival](const asio::error_code &error, wire::FrameType type, std::vector<std::uint8_t> payload) {
        if (error) {
            drop(arrival, "no Hello: " + error.message());
            return;
        }
        if (arrival->settled)
            return;
        if (type != wire::FrameType::Hello) {
            warnAndDrop(arrival, arrival->from, "its first frame is not a Hello");
            return;
        }
        checkHello(arrival, payload);
    });
}

void Admission::checkHello(const ArrivalPtr &arrival, const std::vector<std::uint8_t> &payload)
{
    auto hello = wire::decodeHello(payload);
    if (!hello) {
        refuse(arrival, wire::Refusal::Malformed);
        return;
    }
    const wire::Refusal verdict = verdictOn(*hello);
    if (verdict != wire::Refusal::None) {
        refuse(arrival, verdict);
        return;
    }
    askSubscription(arrival, std::move(*hello));
}

wire::Refusal Admission::verdictOn(const wire::Hello &hello) const
{
    // Everything in a Hello is printable ASCII; nothing else reaches the subscription check.
    for (const std::string *field : {&hello.deviceId, &hello.code, &hello.time, &hello.sign, &hello.session}) {
        // A space is refused as well. Where char is signed, bytes from 0x80 up are negative and
        // fail the first comparison. An empty field passes, so the device id is tested separately.
        if (!std::all_of(field->begin(), field->end(), [](char c) { return c > ' ' && c < 0x7f; }))
            return wire::Refusal::Malformed;
    }
    if (hello.deviceId.empty())
        return wire::Refusal::Malformed;
    // A Hello that names a session needs no code, time or signature: it stands on that session
    // having been granted to the same device id.
    if (!hello.session.empty())
        return m_sessions.grantedTo(hello.session, hello.deviceId) ? wire::Refusal::None : wire::Refusal::UnknownSession;
    const auto time = secondsFrom(hello.time);
    if (!time)
        return wire::Refusal::Malformed;
    const QString deviceId = QString::fromStdString(hello.deviceId);
    // The code is computed afresh from the relay's own host, port and key, and the signature from
    // that code and the parsed time; the client's values are only compared with them.
    const QString code = TunnelConfig::codeFor(QString::fromStdString(m_settings.publicHost), QString::number(m_settings.publicPort), deviceId,
                                               QString::fromStdString(m_settings.codeKey));
    if (!sameDigest(code, hello.code) || !sameDigest(TunnelConfig::signFor(code, *time, QString::fromStdString(m_settings.signKey)), hello.sign))
        return wire::Refusal::BadSignature;
    const qint64 now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Early and late count alike: at a limit of 60 seconds, 60 passes either way and 61 does not.
    if (std::llabs(now - *time) > m_settings.maxClockSkew.count())
        return wire::Refusal::StaleTime;
    return wire::Refusal::None;
}

void Admission::askSubscription(const ArrivalPtr &arrival, wire::Hello hello)
{
    // Copied first, because `hello` is moved into the handler in the same call.
    const std::string deviceId = hello.deviceId;
    m_askSubscription(deviceId, [this, arrival, hello = std::move(hello)](bool active) {
        if (arrival->settled)
            return;
        if (active)
            admit(arrival, hello);
        else
            refuse(arrival, wire::Refusal::NoSubscription);
    });
}

void Admission::admit(const ArrivalPtr &arrival, const wire::Hello &hello)
{
    std::string token = hello.session;
    if (const std::string_view cap = m_sessions.linkCapReached(hello.deviceId, token); !cap.empty()) {
        refuse(arrival, wire::Refusal::Busy, cap);
        return;
    }
    if (token.empty()) {
        std::string_view cap;
        auto granted = m_sessions.open(hello.deviceId, cap);
        if (!granted) {
            refuse(arrival, wire::Refusal::Busy, cap);
            return;
        }
        token = std::move(*granted);
    }
    // The stream is handed over only once the Welcome is written, so nothing the link sends can
    // come before it. The session is looked up again because it may have ended meanwhile.
    wire::writeFrame(*arrival->stream, wire::FrameType::Welcome, wire::encode(wire::Welcome{wire::Refusal::None, token}),
                     [this, arrival, token](const asio::error_code &error) {
                         if (error || !m_sessions.contains(token)) {
                             drop(arrival, error ? "its Welcome failed: " + error.message() : "its session ended at once");
                             return;
                         }
                         if (arrival->settled)
                             return;
                         // Settled first, so the timer can no longer close the connection once the
                         // stream belongs to the new link.
                         settle(arrival, true);
                         m_admitted(token, std::move(arrival->stream));
                     });
}

void Admission::refuse(const ArrivalPtr &arrival, wire::Refusal why, std::string_view detail)
{
    m_warnings.warn(arrival->from, [&] {
        const QString line = QStringLiteral("Refused %1: %2").arg(textOf(arrival->from), textOf(wire::describe(why)));
        return detail.empty() ? line : line + QStringLiteral(": ") + textOf(detail);
    });
    // The connection closes after the Welcome is written or has failed; a peer that does not read
    // it is still cut off by the timer.
    wire::writeFrame(*arrival->stream, wire::FrameType::Welcome, wire::encode(wire::Welcome{why, {}}),
                     [this, arrival](const asio::error_code &) { settle(arrival, false); });
}

void Admission::drop(const ArrivalPtr &arrival, std::string_view why)
{
    if (arrival->settled)
        return;
    qCDebug(lcRelay).noquote().nospace() << "Dropped " << textOf(arrival->from) << " before its handshake ended: " << QUtf8StringView(why);
    settle(arrival, false);
}

void Admission::warnAndDrop(const ArrivalPtr &arrival, const asio::ip::address &warnAs, std::string_view why)
{
    m_warnings.warn(warnAs, [&] { return QStringLiteral("Dropped %1 before its handshake ended: %2").arg(textOf(arrival->from), textOf(why)); });
    settle(arrival, false);
}

/** Ends the first handshake: the connection either became a link or is dropped. */
void Admission::settle(const ArrivalPtr &arrival, bool admitted)
{
    if (arrival->settled)
        return;
    arrival->settled = true;
    m_arrivals.erase(arrival->place);
    arrival->timer.cancel();
    // Closing makes pending operations fail, and their handlers then find the connection settled
    // and return. An admitted socket stays open for its link.
    if (!admitted) {
        asio::error_code ignored;
        arrival->stream->lowest_layer().close(ignored);
    }
}

} // namespace relay

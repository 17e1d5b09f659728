/*
 * Requests the server list and turns its array payload into addresses, with addressesOf handed to
 * the client as the converter.
 */
#include "ServerApi.h"

#include "ApiClient.h"

#include <QJsonArray>

namespace {
Outcome<QList<Address>> addressesOf(const QJsonValue &payload)
{
    const QJsonArray items = payload.toArray();
    // The size is checked before the first entry is parsed, so an oversized list is refused whole,
    // not cut short.
    if (items.size() > ServerApi::maxServers)
        return Outcome<QList<Address>>::failure(
            QStringLiteral("The server list has %1 servers; at most %2 are taken").arg(items.size()).arg(ServerApi::maxServers));
    QList<Address> addresses;
    addresses.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto address = Address::fromListEntry(items.at(i));
        // One unreadable entry fails the whole list; the index in the message counts from 0.
        if (!address)
            return Outcome<QList<Address>>::failure(QStringLiteral("Server list item %1: %2").arg(i).arg(address.error()));
        // An entry can succeed and still hold no address. It is skipped, so the result may be
        // shorter than the payload.
        if (address.value())
            addresses.append(*std::move(address).value());
    }
    return addresses;
}
} // namespace

ServerApi::ServerApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<QList<Address>>> ServerApi::getAll()
{
    return m_client.postFor(QStringLiteral("/v2/Server/u2/all"), cacheControlHeaders, std::nullopt, PayloadKind::Array,
                            &addressesOf);
}

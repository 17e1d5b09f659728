#pragma once

#include "Outcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

/**
 * @brief One server as the service describes it; also the form in which the selection is saved.
 *
 * Two addresses are the same server only when they are the same object: there is deliberately
 * no field-wise comparison (holders keep and compare addresses by pointer).
 */
struct Address
{
    QString ip;          ///< host address; empty for the automatic entry
    int port = 0;        ///< 0 for the automatic entry
    std::optional<QString> name;
    QString countryCode; ///< two letters, any case; "FAST" for the automatic entry
    bool vip = false;

    /** The automatic entry "FAST" that stands for the best server of the moment. */
    static Address automatic(bool vip);
    bool isAutomatic() const { return countryCode == QLatin1String("FAST"); }
    /** What the user sees for it: its name, or its country when it has none. */
    QString displayName() const { return name.value_or(countryCode); }

    static Outcome<Address> fromJson(const QJsonValue &json);
    /**
     * One entry of the service's server list: the address, or none when the entry is well formed
     * but its port lies outside 0–65535, so that one odd entry leaves the rest of the list intact.
     */
    static Outcome<std::optional<Address>> fromListEntry(const QJsonValue &json);
    /** {"ip","port","name","countryCode","vip"} in this order. */
    QJsonObject toJson() const;
    /** The JSON form as one compact text, keys in their order. */
    QString toJsonText() const;
    /** "Address{ip: …, port: …, countryCode: …, vip: …}" */
    QString toString() const;

    bool operator==(const Address &) const = delete;
};
Q_DECLARE_METATYPE(Address)

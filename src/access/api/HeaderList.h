#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

/** @brief An endpoint's own headers; an entry without a value is not sent. */
using EndpointHeaders = QList<std::pair<QString, std::optional<QString>>>;

/** @brief Request headers in order; names compare without regard to letter case. */
class HeaderList
{
public:
    HeaderList() = default;
    HeaderList(std::initializer_list<std::pair<QString, QString>> entries);

    /** Sets the header, replacing an entry of the same name. */
    void set(const QString &name, const QString &value);
    /** Sets every entry that has a value. */
    void merge(const EndpointHeaders &headers);
    std::optional<QString> value(const QString &name) const;

    const QList<std::pair<QString, QString>> &entries() const { return m_entries; }

private:
    QList<std::pair<QString, QString>> m_entries;
};

/** The extra header of the endpoints whose answer may come from a cache up to a minute old. */
inline const EndpointHeaders cacheControlHeaders{{QStringLiteral("Cache-Control"), QStringLiteral("public, max-age=60")}};

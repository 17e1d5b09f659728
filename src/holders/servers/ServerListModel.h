#pragma once

#include "PingInfo.h"

#include <QAbstractListModel>

class ServerController;
class ServerShortlist;
class Translations;

/**
 * @brief The rows of the location screen: the automatic entry "FAST" (latency 0), then the
 * favourites and the recently used servers (each pinned once), then the whole catalogue, best
 * first, so the ranking below the pinned servers never changes; the recent ones latest first.
 * A search keeps only the servers it finds; "FAST" always stays. Rebuilt whenever the catalogue,
 * the shortlist, the search or the language changes.
 */
class ServerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1, ///< the server's name, or its country code when it has none
        CountryCodeRole,
        FlagRole,       ///< the rocket for the automatic entry, else the country's flag emoji
        AverageRttRole, ///< milliseconds; -1 for a server that gave no reply
        AutomaticRole,  ///< true for the automatic entry
        FavouriteRole,  ///< true for a starred server
        SectionRole,    ///< "fast", "favourites", "recent" or "all"
    };
    Q_ENUM(Role)

    ServerListModel(const ServerController &servers, const ServerShortlist &shortlist,
                    const Translations &translations, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /** The address that a tap on the row hands back; the automatic entry for row 0. */
    const Address &addressAt(int row) const;

    /** Keeps the servers whose name or country holds `text` (ServerSearch); empty keeps all. */
    void setSearchText(const QString &text);

private:
    enum class Section { Fast, Favourites, Recent, All };
    struct Row
    {
        PingInfo server;
        Section section;
    };

    void rebuild();

    const ServerController &m_servers;
    const ServerShortlist &m_shortlist;
    const Translations &m_translations;
    QString m_searchText;
    QList<Row> m_rows;
};

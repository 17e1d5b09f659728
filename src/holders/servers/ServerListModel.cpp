/*
 * Presents catalogue, shortlist and search as one flat list of rows for a Qt view. Each change
 * leads to the same full rebuild, which reads the current state of its sources, builds the rows
 * aside and swaps them in under a model reset. The row accessors read the finished rows, but the
 * favourite mark is asked of the shortlist at the time of the call.
 */
#include "ServerListModel.h"

#include "CountryFlag.h"
#include "ServerController.h"
#include "ServerSearch.h"
#include "ServerShortlist.h"
#include "i18n/Translations.h"

#include <algorithm>

namespace {

PingInfo automaticRow()
{
    // The automatic entry shows 0 ms: one request sent, one reply of 0 ms.
    PingInfo row(Address::automatic(false));
    row.recordSent();
    row.recordReply(0);
    return row;
}

} // namespace

ServerListModel::ServerListModel(const ServerController &servers, const ServerShortlist &shortlist,
                                 const Translations &translations, QObject *parent)
    : QAbstractListModel(parent), m_servers(servers), m_shortlist(shortlist), m_translations(translations)
{
    connect(&servers, &ServerController::serversChanged, this, &ServerListModel::rebuild);
    connect(&shortlist, &ServerShortlist::changed, this, &ServerListModel::rebuild);
    // Country names are searched in the language the client speaks.
    connect(&translations, &Translations::localeChanged, this, &ServerListModel::rebuild);
    // Fills the rows at once, so that row 0 exists before any signal arrives.
    rebuild();
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list must answer 0 for a valid parent, or a tree-aware view would find the whole list
    // again beneath each row.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    // A stale or foreign index gets an empty value here instead of reaching `at` with a row out of
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    const Address &address = row.server.serverAddress;
    switch (role) {
    case NameRole:
        return address.displayName();
    case CountryCodeRole:
        return address.countryCode;
    case FlagRole:
        return address.isAutomatic() ? QStringLiteral("🚀") : countryFlag(address.countryCode);
    case AverageRttRole:
        return row.server.averageRtt();
    case AutomaticRole:
        return address.isAutomatic();
    case FavouriteRole:
        return m_shortlist.isFavourite(address);
    case SectionRole:
        switch (row.section) {
        case Section::Fast: return QStringLiteral("fast");
        case Section::Favourites: return QStringLiteral("favourites");
        case Section::Recent: return QStringLiteral("recent");
        case Section::All: return QStringLiteral("all");
        }
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {{NameRole, "name"},
            {CountryCodeRole, "countryCode"},
            {FlagRole, "flag"},
            {AverageRttRole, "averageRtt"},
            {AutomaticRole, "automatic"},
            {FavouriteRole, "favourite"},
            {SectionRole, "section"}};
}

const Address &ServerListModel::addressAt(int row) const
{
    // The row must exist. The reference points into `m_rows` and lasts only until the next
    // rebuild, so copy the address if it is needed longer.
    return m_rows.at(row).server.serverAddress;
}

void ServerListModel::setSearchText(const QString &text)
{
    // A rebuild resets the model and makes views drop their indexes, so unchanged text does not
    // cause one.
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
}

void ServerListModel::rebuild()
{
    const ServerSearch search(m_searchText, m_translations.locale());
    const QList<PingInfo> &catalogue = m_servers.servers();
    // Placed directly, not through `add`, so no search can filter it out and it is always row 0.
    QList<Row> rows{{automaticRow(), Section::Fast}};
    // The pinned sections come first, each server once; the whole catalogue follows in its own
    // order, so that the list below them is always the same ranking.
    QStringList pinned;
    const auto add = [&](const PingInfo &server, Section section) {
        if (search.matches(server.serverAddress))
            rows.append({server, section});
    };
    for (const PingInfo &server : catalogue)
        if (m_shortlist.isFavourite(server.serverAddress)) {
            pinned << ServerShortlist::keyOf(server.serverAddress);
            add(server, Section::Favourites);
        }
    // Walks the recent keys, not the catalogue, to keep the latest first; a key that the catalogue
    // does not list is skipped. With catalogue A, B, C, favourite B and recent C, B, an empty
    // search gives FAST, B, C, A, B, C.
    for (const QString &key : m_shortlist.recent()) {
        const auto server = std::find_if(catalogue.begin(), catalogue.end(), [&key](const PingInfo &entry) {
            return ServerShortlist::keyOf(entry.serverAddress) == key;
        });
        if (server != catalogue.end() && !pinned.contains(key)) {
            pinned << key;
            add(*server, Section::Recent);
        }
    }
    for (const PingInfo &server : catalogue)
        add(server, Section::All);

    // `m_rows` may change only between these two calls, because views rely on the old rows until
    // the reset begins.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

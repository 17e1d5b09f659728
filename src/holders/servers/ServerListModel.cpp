#include "ServerListModel.h"

#include "CountryFlag.h"
#include "ServerController.h"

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

ServerListModel::ServerListModel(const ServerController &servers, QObject *parent)
    : QAbstractListModel(parent), m_servers(servers)
{
    connect(&servers, &ServerController::serversChanged, this, &ServerListModel::rebuild);
    rebuild();
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PingInfo &row = m_rows.at(index.row());
    const Address &address = row.serverAddress;
    switch (role) {
    case NameRole:
        return address.displayName();
    case CountryCodeRole:
        return address.countryCode;
    case FlagRole:
        return address.isAutomatic() ? QStringLiteral("🚀") : countryFlag(address.countryCode);
    case AverageRttRole:
        return row.averageRtt();
    case AutomaticRole:
        return address.isAutomatic();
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
            {AutomaticRole, "automatic"}};
}

const Address &ServerListModel::addressAt(int row) const
{
    return m_rows.at(row).serverAddress;
}

void ServerListModel::rebuild()
{
    beginResetModel();
    m_rows = QList<PingInfo>{automaticRow()} + m_servers.servers();
    endResetModel();
}

#pragma once

#include "PingInfo.h"

#include <QAbstractListModel>

class ServerController;

/**
 * @brief The rows of the location screen: the automatic entry "FAST" (latency 0), then the
 * catalogue, best first. Rebuilt whenever the catalogue is replaced.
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
    };
    Q_ENUM(Role)

    explicit ServerListModel(const ServerController &servers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /** The address that a tap on the row hands back; the automatic entry for row 0. */
    const Address &addressAt(int row) const;

private:
    void rebuild();

    const ServerController &m_servers;
    QList<PingInfo> m_rows;
};

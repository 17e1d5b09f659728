#pragma once

#include <QAbstractListModel>
#include <QString>

class AccountController;
class Translations;

/**
 * @brief The rows of the user center's device list: the devices that share the signed-in
 * account, or four sample devices while nobody is signed in. Rebuilt whenever the profile
 * changes, and when the language changes (a device without a name is named in it).
 */
class DeviceListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1, ///< the device's name, or "unknown" in the user's language
        UidRole,                     ///< the device's identifier; empty for a sample
        StatusRole,                  ///< "loggedOut" (a sample), "subscribing" (holds the subscription) or "sharing"
        CanUnbindRole,               ///< a device that holds the subscription cannot be unbound
    };
    Q_ENUM(Role)

    DeviceListModel(const AccountController &account, const Translations &translations, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        QString name;
        QString uid;
        QString status;
        bool canUnbind = false;
    };

    void rebuild();

    const AccountController &m_account;
    const Translations &m_translations;
    QList<Row> m_rows;
};

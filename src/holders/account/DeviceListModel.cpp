/*
 * Turns the account's profile into flat rows for a view. The rows are copies made by `rebuild`,
 * which runs at construction and again on each profile or language signal, so `data` reads only
 * the rows and never the profile. Each rebuild is a full model reset, after which views start
 * afresh and older indexes are no longer valid.
 */
#include "DeviceListModel.h"

#include "AccountController.h"
#include "i18n/Translations.h"

namespace {
// Shown while nobody is signed in, in place of the account's devices.
const QStringList sampleDevices = {QStringLiteral("iPhone 14"), QStringLiteral("MacBook Pro"),
                                   QStringLiteral("Samsung S21"), QStringLiteral("Windows")};
} // namespace

DeviceListModel::DeviceListModel(const AccountController &account, const Translations &translations, QObject *parent)
    : QAbstractListModel(parent), m_account(account), m_translations(translations)
{
    connect(&account, &AccountController::profileChanged, this, &DeviceListModel::rebuild);
    connect(&translations, &Translations::localeChanged, this, &DeviceListModel::rebuild);
    // The signals tell only of later changes, so the first rows are made here.
    rebuild();
}

void DeviceListModel::rebuild()
{
    // The rows may change only between the begin and end calls; otherwise a view could read rows
    // that are already gone.
    beginResetModel();
    m_rows.clear();
    const auto &profile = m_account.profile();
    if (!profile) {
        for (const QString &name : sampleDevices)
            m_rows.append({name, QString(), QStringLiteral("loggedOut"), false});
    } else {
        const QString unknown = m_translations.translate(QStringLiteral("user_center_device_unknown"));
        // A profile without a list counts as an empty one: the user is signed in and sees no rows,
        // not the samples. A device whose `subscriptionStatus` is true becomes "subscribing" with
        // `canUnbind` false.
        for (const BoundDevice &device : profile->subscriptionList.value_or(QList<BoundDevice>()))
            m_rows.append({device.name.value_or(unknown), device.uid,
                           device.subscriptionStatus ? QStringLiteral("subscribing") : QStringLiteral("sharing"),
                           !device.subscriptionStatus});
    }
    endResetModel();
}

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and rows past the end, which keeps `at`
    // below within its range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case UidRole:
        return row.uid;
    case StatusRole:
        return row.status;
    case CanUnbindRole:
        return row.canUnbind;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{NameRole, "name"}, {UidRole, "uid"}, {StatusRole, "status"}, {CanUnbindRole, "canUnbind"}};
}

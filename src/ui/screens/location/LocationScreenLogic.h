#pragma once

#include "TaskScope.h"

#include <QAbstractItemModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <memory>

class Navigator;
class ServerController;
class ServerListModel;
class ServerShortlist;

/**
 * @brief The location screen's logic: its rows ("FAST", the shortlist, then the catalogue) and
 * their search, starring a server, a refresh when the catalogue is empty, and handing the tapped
 * row's server back to the opener.
 */
class LocationScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)

public:
    explicit LocationScreenLogic(QObject *parent = nullptr);
    ~LocationScreenLogic() override;

    QAbstractItemModel *rows() const;
    /** A row was tapped: the screen closes with that row's server. */
    Q_INVOKABLE void pick(int row);
    /** The search field's text changed: the rows narrow to the servers it finds. */
    Q_INVOKABLE void search(const QString &text);
    /** The row's star was pressed: the server becomes a favourite, or stops being one. */
    Q_INVOKABLE void toggleFavourite(int row);

private:
    QCoro::Task<> refreshEmptyCatalogue();

    ServerController &m_servers;
    Navigator &m_navigator;
    ServerShortlist &m_shortlist;
    std::unique_ptr<ServerListModel> m_rows;
    TaskScope m_tasks;
};

/*
 * Connects the location list to the shared server objects: the model supplies the rows, and a row
 * number from the screen is turned into an address through that same model. A pick closes the
 * screen with the address as its result, so connecting is left to whoever opened it.
 */
#include "LocationScreenLogic.h"

#include "Registry.h"
#include "i18n/Translations.h"
#include "navigation/Navigator.h"
#include "servers/ServerController.h"
#include "servers/ServerListModel.h"
#include "servers/ServerShortlist.h"

LocationScreenLogic::LocationScreenLogic(QObject *parent)
    : QObject(parent),
      m_servers(Registry::instance().get<ServerController>()),
      m_navigator(Registry::instance().get<Navigator>()),
      m_shortlist(Registry::instance().get<ServerShortlist>()),
      m_rows(std::make_unique<ServerListModel>(m_servers, m_shortlist, Registry::instance().get<Translations>()))
{
    // The constructor does not wait for the refresh; the screen can open with the list still
    // empty.
    if (!m_servers.hasServers())
        refreshEmptyCatalogue();
}

// Defined here because `unique_ptr` needs the complete `ServerListModel`, which the header only
// declares.
LocationScreenLogic::~LocationScreenLogic() = default;

QAbstractItemModel *LocationScreenLogic::rows() const
{
    return m_rows.get();
}

QCoro::Task<> LocationScreenLogic::refreshEmptyCatalogue()
{
    const auto refreshed = co_await m_tasks(m_servers.refreshServers(ServerController::onDemandProbeSeconds));
    if (!refreshed.ok())
        m_navigator.showToast(Registry::instance().get<Translations>().translate(QStringLiteral("server_list_network_error")));
}

void LocationScreenLogic::pick(int row)
{
    // Row numbers count the rows as now narrowed by the search, so one from an earlier, longer
    // list may be out of range and is ignored.
    if (row >= 0 && row < m_rows->rowCount())
        m_navigator.closeScreen(QVariant::fromValue(m_rows->addressAt(row)));
}

void LocationScreenLogic::search(const QString &text)
{
    m_rows->setSearchText(text);
}

void LocationScreenLogic::toggleFavourite(int row)
{
    if (row >= 0 && row < m_rows->rowCount())
        m_shortlist.toggleFavourite(m_rows->addressAt(row));
}

#pragma once

// Adds the kill switch's filters (KillSwitchFilters) to the Windows Filtering Platform, in a
// dynamic session: Windows deletes every filter of it when the session ends, whether this object
// closes it or the process dies. Needs administrator rights. No Qt here.

#include "KillSwitchFilters.h"

#include <cstdint>
#include <string>
#include <vector>

/** The program at `path` as Windows names it in filters; empty, with a text in `error`, when it cannot. */
std::vector<std::uint8_t> filterAppIdOf(const std::wstring &path, std::string &error);

/** @brief The kill switch, on while this object holds its session. */
class WfpKillSwitch
{
public:
    WfpKillSwitch() = default;
    ~WfpKillSwitch();
    WfpKillSwitch(const WfpKillSwitch &) = delete;
    WfpKillSwitch &operator=(const WfpKillSwitch &) = delete;

    /**
     * Puts `filters` in place of the ones added before, in one transaction, so that there is no
     * moment without a kill switch; an error text, or empty. On failure, and for an empty set,
     * the earlier set stays.
     */
    std::string engage(const std::vector<killswitch::Filter> &filters);
    /** Ends the session, and with it every filter. */
    void release();

private:
    void *m_engine = nullptr;
    std::vector<std::uint64_t> m_filterIds;
};

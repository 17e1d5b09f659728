#pragma once

// Only for the programs that link the wire library (the tunnel service and the relays' hosts):
// header-only, so that the base itself stays free of it.
#include "LinkLog.h"
#include "LogCategories.h"

/** Sends the lines of the Qt-free wire library to lcLink; called once at start-up. */
inline void logLinksToQt()
{
    static constexpr wire::LogSink toLcLink{
        [] { return lcLink().isDebugEnabled(); },
        [](std::string_view line) { qCDebug(lcLink).noquote() << QUtf8StringView(line); },
        [](std::string_view line) { qCWarning(lcLink).noquote() << QUtf8StringView(line); },
    };
    wire::setLogSink(&toLcLink);
}

#pragma once

#include "PingEvent.h"

#include <QStringView>

#include <optional>

/**
 * @brief Reads one line of the system ping tool's output as an event. Lines that report
 * nothing (the banner, blank lines, the statistics after their heading) give none.
 */
namespace PingOutput {

/** Windows ping in code page 437 ("Reply from …: bytes=32 time=12ms TTL=55"). */
std::optional<PingEvent> parseWindowsLine(QStringView line);
/** iputils ping run with -n -O in the C locale ("64 bytes from …: icmp_seq=1 ttl=64 time=0.5 ms"). */
std::optional<PingEvent> parseLinuxLine(QStringView line);

} // namespace PingOutput

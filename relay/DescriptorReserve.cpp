#include "DescriptorReserve.h"

#include <sys/resource.h>

#include <algorithm>

namespace relay {
namespace {

/** A sixteenth of the table, and never fewer than this many: room for a burst of honest arrivals. */
constexpr long smallestReserve = 16;

} // namespace

DescriptorReserve DescriptorReserve::ofThisProcess()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return DescriptorReserve(1 << 20);
    return DescriptorReserve(long(limit.rlim_cur));
}

DescriptorReserve::DescriptorReserve(long descriptorLimit)
    : m_start(descriptorLimit - std::max(smallestReserve, descriptorLimit / 16))
{
}

} // namespace relay

/*
 * Raises the soft descriptor limit with setrlimit, and does nothing where <sys/resource.h> does
 * not exist.
 */
#include "DescriptorLimit.h"

#include <algorithm>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>

void raiseDescriptorLimit(std::uint64_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return;
    // A soft limit above the hard one is refused, so 8192 wanted under a hard limit of 4096
    // becomes 4096.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min(rlim_t(wanted), limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}
#else
void raiseDescriptorLimit(std::uint64_t) {}
#endif

#pragma once

#include <atomic>
#include <cstdint>

namespace wire {

/**
 * @brief Stream payload bytes the links of one tunnel carried each way. The links' one Asio
 * thread alone adds to it, so a plain relaxed store suffices (no locked instruction on the data
 * path); any other thread may read it, and sees each count whole.
 */
struct TrafficCount
{
    std::atomic<std::uint64_t> sent{0};     ///< from local applications to the relay
    std::atomic<std::uint64_t> received{0}; ///< from the relay to local applications

    static void add(std::atomic<std::uint64_t> &count, std::uint64_t bytes)
    {
        count.store(count.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    }
};

} // namespace wire

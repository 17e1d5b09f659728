#pragma once

namespace relay {

/**
 * @brief The top of the process's descriptor table, kept for new client connections so that
 * streams to targets can never lock honest clients out.
 *
 * The kernel always hands out the lowest free descriptor, so a new descriptor inside the
 * reserve means every one below it is taken: a target socket that lands there is closed at
 * once, and an accepted connection that lands there tells the relay it is running short.
 */
class DescriptorReserve
{
public:
    /** The reserve of this process, from its current limit on open descriptors. */
    static DescriptorReserve ofThisProcess();
    explicit DescriptorReserve(long descriptorLimit);

    bool holds(int descriptor) const { return descriptor >= m_start; }

private:
    long m_start;
};

} // namespace relay

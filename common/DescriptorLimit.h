#pragma once

#include <cstdint>

/**
 * Raises this process's soft limit on open descriptors to `wanted`, or to the hard limit if
 * that is lower; never lowers it. The usual soft limit of 1024 is a leftover of select(): our
 * event loops poll, so a program that holds a descriptor per connection may use what the
 * system allows. Nothing on systems without such a limit.
 */
void raiseDescriptorLimit(std::uint64_t wanted);

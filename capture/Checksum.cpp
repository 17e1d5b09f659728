/*
 * Partial sums from add and pseudoHeader chain into further calls of add, held in 32 bits to leave
 * room for carries, and finish folds and inverts the total into the header field's value.
 */
#include "Checksum.h"

namespace capture::checksum {

namespace {

std::uint32_t fold(std::uint32_t sum)
{
    // One pass can carry again: 0x1ffff becomes 0x10000, and then 1.
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    return sum;
}

} // namespace

std::uint32_t add(std::uint32_t sum, std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum = fold(sum + ((std::uint32_t(bytes[i]) << 8) | bytes[i + 1]));
    // The zero padding completes a word, so only the last span of a chain may have an odd size.
    if (i < bytes.size())
        sum = fold(sum + (std::uint32_t(bytes[i]) << 8));
    return sum;
}

std::uint16_t finish(std::uint32_t sum)
{
    return std::uint16_t(~fold(sum));
}

std::uint32_t pseudoHeader(std::span<const std::uint8_t> source, std::span<const std::uint8_t> destination,
                           std::uint8_t protocol, std::uint32_t length)
{
    std::uint32_t sum = add(add(0, source), destination);
    return fold(sum + protocol + (length >> 16) + (length & 0xffff));
}

void update(std::uint8_t *field, std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    // With a field of 0xfffe, changing 0x0001 to 0x0002 takes sum from 1 to 0xffff and then to 2,
    // and stores 0xfffd.
    std::uint32_t sum = std::uint16_t(~((std::uint32_t(field[0]) << 8) | field[1]));
    for (std::size_t i = 0; i + 1 < before.size(); i += 2) {
        sum = fold(sum + std::uint16_t(~((std::uint32_t(before[i]) << 8) | before[i + 1])));
        sum = fold(sum + ((std::uint32_t(after[i]) << 8) | after[i + 1]));
    }
    const std::uint16_t value = finish(sum);
    field[0] = std::uint8_t(value >> 8);
    field[1] = std::uint8_t(value);
}

} // namespace capture::checksum

/*
 * Fills bytes from a fixed-seed Mersenne Twister, giving identical incompressible data every run.
 */
#include "TestBytes.h"

#include <random>

namespace quor::test {

std::string incompressibleBytes(std::size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

} // namespace quor::test

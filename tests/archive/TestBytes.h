#pragma once

#include <cstddef>
#include <string>

namespace quor::test {

// Bytes that do not compress, the same in every run.
std::string incompressibleBytes(std::size_t size);

} // namespace quor::test

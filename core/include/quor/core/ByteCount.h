#pragma once

#include <cstdint>
#include <string>

namespace quor::core {

// A byte count for people: "512 bytes", "1.5 MiB".
std::string formatBytes(std::uint64_t bytes);

} // namespace quor::core

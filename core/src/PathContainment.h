#pragma once

#include <filesystem>

namespace quor::core {

// Whether inner is outer or lies below it, links and ".." resolved as far as
// the paths exist.
bool isInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

} // namespace quor::core

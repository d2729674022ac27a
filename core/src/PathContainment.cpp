#include "PathContainment.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace quor::core {

bool isInside(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    const auto in = fs::weakly_canonical(fs::absolute(inner, ec), ec);
    const auto out = fs::weakly_canonical(fs::absolute(outer, ec), ec);
    // A trailing separator shows up as an empty last element; it does not count.
    auto outEnd = out.end();
    if (!out.empty() && std::prev(outEnd)->empty()) {
        --outEnd;
    }
    return std::mismatch(out.begin(), outEnd, in.begin(), in.end()).first == outEnd;
}

} // namespace quor::core

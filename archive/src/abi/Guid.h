#pragma once

// Interface and class ids of the engine's COM-style binary interface.

#include <array>
#include <cstdint>

namespace quor::archive::abi {

struct Guid
{
    std::uint32_t d1;
    std::uint16_t d2;
    std::uint16_t d3;
    std::array<std::uint8_t, 8> d4;

    constexpr bool operator==(const Guid&) const = default;
};

static_assert(sizeof(Guid) == 16);

// Every engine interface id is {23170F69-40C1-278A-0000-00GG00II0000}.
constexpr Guid iid(std::uint8_t group, std::uint8_t id)
{
    return {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, id, 0, 0}};
}

constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The 7z format handler: {23170F69-40C1-278A-1000-000110070000}.
constexpr Guid CLSID_Format7z{0x23170F69, 0x40C1, 0x278A, {0x10, 0, 0, 0x01, 0x10, 0x07, 0, 0}};

} // namespace quor::archive::abi

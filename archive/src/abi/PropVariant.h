/*
 * Declares the 16-byte PROPVARIANT the engine exchanges with the component, the value-type tags
 * that say which union member is live, and the item property ids that the update callback answers.
 * The size assert stops the layout from drifting away from the engine's.
 */
#pragma once

// PROPVARIANT as the engine lays it out on Linux (16 bytes), its value types
// and the item property ids the component uses.

#include <cstdint>

#include "abi/Unknown.h"

namespace quor::archive::abi {

struct FILETIME
{
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_FILETIME = 64;

constexpr std::int16_t VARIANT_TRUE = -1;
constexpr std::int16_t VARIANT_FALSE = 0;

struct PROPVARIANT
{
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;

    // Starts at byte 8, after the four 16-bit fields, and vt picks the live member: ulVal for
    // VT_UI4, uhVal for VT_UI8, boolVal for VT_BOOL, filetime for VT_FILETIME and bstrVal for
    // VT_BSTR.
    union {
        std::int32_t lVal;
        std::uint32_t ulVal;
        std::int64_t hVal;
        std::uint64_t uhVal;
        std::int16_t boolVal;
        FILETIME filetime;
        BSTR bstrVal;
    };
};

static_assert(sizeof(PROPVARIANT) == 16);

constexpr PROPID kpidPath = 3;
constexpr PROPID kpidIsDir = 6;
constexpr PROPID kpidSize = 7;
constexpr PROPID kpidPackSize = 8;
constexpr PROPID kpidAttrib = 9;
constexpr PROPID kpidCTime = 10;
constexpr PROPID kpidATime = 11;
constexpr PROPID kpidMTime = 12;
constexpr PROPID kpidSolid = 13;
constexpr PROPID kpidEncrypted = 15;
constexpr PROPID kpidCRC = 19;
constexpr PROPID kpidMethod = 22;
constexpr PROPID kpidIsAnti = 21;

} // namespace quor::archive::abi

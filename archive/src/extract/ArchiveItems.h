#pragma once

// Reads item properties from the archive the engine has open, freeing every
// value the engine hands over.

#include <cstdint>
#include <optional>
#include <string>

#include "abi/Archive.h"
#include "engine/Engine.h"
#include "extract/ItemMetadata.h"

namespace quor::archive::extract {

struct ItemInfo
{
    std::wstring path;
    std::uint64_t size = 0;
    ItemMetadata meta;
    bool isDir = false;
};

class ArchiveItems
{
public:
    ArchiveItems(const Engine& engine, abi::IInArchive& archive)
        : m_engine(engine)
        , m_archive(archive)
    {}

    std::uint32_t count() const;

    std::wstring path(std::uint32_t index) const;
    std::uint64_t size(std::uint32_t index) const;
    std::uint64_t packedSize(std::uint32_t index) const;
    std::optional<std::uint32_t> attributes(std::uint32_t index) const;
    std::optional<std::uint32_t> crc(std::uint32_t index) const;
    std::wstring method(std::uint32_t index) const;
    std::optional<abi::FILETIME> modified(std::uint32_t index) const;
    bool encrypted(std::uint32_t index) const;

    // What extraction needs of one item.
    ItemInfo info(std::uint32_t index) const;

    // The first item whose stored path equals path, ignoring case; -1 when none.
    std::int32_t findByPath(const std::wstring& path) const;

private:
    template <typename Convert>
    auto read(std::uint32_t index, abi::PROPID id, Convert convert) const;

    const Engine& m_engine;
    abi::IInArchive& m_archive;
};

} // namespace quor::archive::extract

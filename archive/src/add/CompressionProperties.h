#pragma once

// The settings Add sends through ISetProperties, in the engine's order.

#include <memory>
#include <string>
#include <vector>

#include "abi/PropVariant.h"
#include "engine/Engine.h"
#include "quor/archive/SevenZipArchive.h"

namespace quor::archive {

struct CompressionSettings
{
    TCompressType type;
    TCompressStrength strength;
    std::uint8_t lzmaStrength;
    std::uint8_t ppmdSize;
    std::uint8_t ppmdMem;
    bool solid;
    bool encryptHeaders; // a password is set and AddEncryptFilename too
    std::uint32_t threads;
};

class CompressionProperties
{
public:
    CompressionProperties(const Engine& engine, const CompressionSettings& settings);

    const std::vector<const wchar_t*>& names() const { return m_names; }

    const std::vector<abi::PROPVARIANT>& values() const { return m_values; }

private:
    void addNumber(const wchar_t* name, std::uint32_t value);
    void addText(const wchar_t* name, std::wstring_view value);

    const Engine& m_engine;
    std::vector<const wchar_t*> m_names;
    std::vector<abi::PROPVARIANT> m_values;
    std::vector<std::unique_ptr<Bstr>> m_strings; // freed with the values
};

// The level of a strength: SAVE 0, FAST 3, NORMAL 5, MAXIMUM 7, ULTRA 9.
std::uint32_t compressionLevel(TCompressStrength strength);

} // namespace quor::archive

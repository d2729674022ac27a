/*
 * Builds the parallel name and value lists that Add passes to the engine's property setter. It
 * picks LZMA or PPMd entries from the settings and keeps the engine-allocated strings alive as
 * long as the lists exist.
 */
#include "add/CompressionProperties.h"

#include <array>

namespace quor::archive {

std::uint32_t compressionLevel(TCompressStrength strength)
{
    static constexpr std::array<std::uint32_t, 5> kLevels{0, 3, 5, 7, 9};
    // at() throws std::out_of_range for a strength beyond the five listed, rather than reading
    // past the table.
    return kLevels.at(static_cast<std::size_t>(strength));
}

CompressionProperties::CompressionProperties(const Engine& engine,
                                             const CompressionSettings& settings)
    : m_engine(engine)
{
    const std::uint32_t level = compressionLevel(settings.strength);
    if (settings.type == TCompressType::LZMA) {
        addNumber(L"X", level);
        addText(L"s", settings.solid ? L"on" : L"off");
        // Zero sends nothing and leaves the engine's default in place; the PPMd sizes and the
        // thread count work the same way.
        if (settings.lzmaStrength != 0) {
            addNumber(L"d", settings.lzmaStrength);
        }
    } else {
        addText(L"0", L"PPMd");
        addNumber(L"X", level);
        if (settings.ppmdSize != 0) {
            addNumber(L"o", settings.ppmdSize);
        }
        if (settings.ppmdMem != 0) {
            addNumber(L"mem", settings.ppmdMem);
        }
    }
    if (settings.encryptHeaders) {
        addText(L"he", L"on");
    }
    if (settings.threads != 0) {
        addNumber(L"mt", settings.threads);
    }
}

void CompressionProperties::addNumber(const wchar_t* name, std::uint32_t value)
{
    abi::PROPVARIANT v{};
    v.vt = abi::VT_UI4;
    v.ulVal = value;
    m_names.push_back(name);
    m_values.push_back(v);
}

void CompressionProperties::addText(const wchar_t* name, std::wstring_view value)
{
    // The Bstr lives on the heap behind a unique_ptr, so the raw pointer copied into the value
    // stays valid when m_strings grows.
    m_strings.push_back(std::make_unique<Bstr>(m_engine, value));
    abi::PROPVARIANT v{};
    v.vt = abi::VT_BSTR;
    v.bstrVal = m_strings.back()->get();
    m_names.push_back(name);
    m_values.push_back(v);
}

} // namespace quor::archive

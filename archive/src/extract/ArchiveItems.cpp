/*
 * Reads per-item properties from the engine's open archive as plain values. Every getter goes
 * through read, which fetches one property, passes it to a converter and then frees it through the
 * Engine. Converters give a default or nullopt when the type is not the expected one. info
 * combines several reads into what extraction needs, and findByPath scans items one at a time.
 */
#include "extract/ArchiveItems.h"

#include "text/UpperCase.h"

namespace quor::archive::extract {

namespace {

std::optional<std::uint64_t> asNumber(const abi::PROPVARIANT& v)
{
    switch (v.vt) {
    case abi::VT_UI4:
        return v.ulVal;
    case abi::VT_UI8:
        return v.uhVal;
    default:
        return std::nullopt;
    }
}

constexpr std::uint32_t kAttributeDirectory = 0x10;

} // namespace

template <typename Convert>
auto ArchiveItems::read(std::uint32_t index, abi::PROPID id, Convert convert) const
{
    abi::PROPVARIANT value{};
    // On a failed call the converter gets a fresh value-initialized one instead of whatever the
    // engine left, and the engine's value is still cleared afterwards.
    const abi::HRESULT hr = m_archive.GetProperty(index, id, &value);
    // Convert before freeing: a string value is the engine's allocation.
    auto result = convert(hr == abi::S_OK ? value : abi::PROPVARIANT{});
    m_engine.clear(value);
    return result;
}

std::uint32_t ArchiveItems::count() const
{
    std::uint32_t n = 0;
    // A failed count reads as an empty archive, so callers loop zero times.
    if (m_archive.GetNumberOfItems(&n) != abi::S_OK) {
        return 0;
    }
    return n;
}

std::wstring ArchiveItems::path(std::uint32_t index) const
{
    return read(index, abi::kpidPath, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : std::wstring();
    });
}

std::uint64_t ArchiveItems::size(std::uint32_t index) const
{
    // A size of an unexpected type, or one the engine cannot give, reads as 0.
    return read(index, abi::kpidSize, asNumber).value_or(0);
}

std::uint64_t ArchiveItems::packedSize(std::uint32_t index) const
{
    return read(index, abi::kpidPackSize, asNumber).value_or(0);
}

std::optional<std::uint32_t> ArchiveItems::attributes(std::uint32_t index) const
{
    return read(index, abi::kpidAttrib, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_UI4 ? std::optional<std::uint32_t>(v.ulVal) : std::nullopt;
    });
}

std::optional<std::uint32_t> ArchiveItems::crc(std::uint32_t index) const
{
    return read(index, abi::kpidCRC, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_UI4 ? std::optional<std::uint32_t>(v.ulVal) : std::nullopt;
    });
}

std::wstring ArchiveItems::method(std::uint32_t index) const
{
    return read(index, abi::kpidMethod, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : std::wstring();
    });
}

std::optional<abi::FILETIME> ArchiveItems::modified(std::uint32_t index) const
{
    return read(index, abi::kpidMTime, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_FILETIME ? std::optional<abi::FILETIME>(v.filetime) : std::nullopt;
    });
}

bool ArchiveItems::encrypted(std::uint32_t index) const
{
    return read(index, abi::kpidEncrypted, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_BOOL && v.boolVal != abi::VARIANT_FALSE;
    });
}

ItemInfo ArchiveItems::info(std::uint32_t index) const
{
    ItemInfo item;
    item.path = path(index);
    item.size = size(index);
    item.meta.attributes = attributes(index);
    item.meta.modified = modified(index);
    // An item is a folder when the engine flags it or its attributes carry the directory bit:
    // attributes 0x30 give 0x30 & 0x10 = 0x10, a folder even without kpidIsDir.
    const bool flaggedDir = read(index, abi::kpidIsDir, [](const abi::PROPVARIANT& v) {
        return v.vt == abi::VT_BOOL && v.boolVal != abi::VARIANT_FALSE;
    });
    item.isDir =
        flaggedDir || (item.meta.attributes && (*item.meta.attributes & kAttributeDirectory) != 0);
    return item;
}

std::int32_t ArchiveItems::findByPath(const std::wstring& wanted) const
{
    const std::uint32_t n = count();
    // Each step reads the path from the engine afresh, so cost grows with the item count; the
    // first match wins when names differ only in case.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (equalIgnoringCase(path(i), wanted)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace quor::archive::extract

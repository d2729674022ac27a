#pragma once

// An input stream over bytes held in memory: the content of a symbolic link
// item is its target.

#include <algorithm>
#include <cstring>
#include <string>

#include "abi/Streams.h"
#include "com/InterfacedObject.h"

namespace quor::archive {

class MemoryInStream final : public TInterfacedObject<abi::ISequentialInStream>
{
public:
    explicit MemoryInStream(std::string bytes)
        : m_bytes(std::move(bytes))
    {}

    abi::HRESULT
    Read(void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept override
    {
        const std::size_t count = std::min<std::size_t>(size, m_bytes.size() - m_position);
        std::memcpy(data, m_bytes.data() + m_position, count);
        m_position += count;
        if (processedSize) {
            *processedSize = static_cast<std::uint32_t>(count);
        }
        return abi::S_OK;
    }

private:
    ~MemoryInStream() override = default;

    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace quor::archive

#pragma once

// The streams the engine writes an extracted item into: a file opened by the
// target tree, or, for a symbolic link, a small buffer that receives the
// link's target.

#include <cstdint>
#include <string>

#include "abi/Streams.h"
#include "com/InterfacedObject.h"
#include "streams/FileHandle.h"

namespace quor::archive::extract {

class FileOutStream final : public TInterfacedObject<abi::ISequentialOutStream>
{
public:
    explicit FileOutStream(FileHandle fd)
        : m_fd(std::move(fd))
    {}

    abi::HRESULT
    Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept override;

    int fd() const { return m_fd.get(); }

    // errno of the first failed write, or 0.
    int error() const { return m_error; }

    // Closes the file; returns the first error of the stream's life, or 0.
    int close();

private:
    ~FileOutStream() override = default;

    FileHandle m_fd;
    int m_error = 0;
};

class LinkTargetStream final : public TInterfacedObject<abi::ISequentialOutStream>
{
public:
    LinkTargetStream();

    abi::HRESULT
    Write(const void* data, std::uint32_t size, std::uint32_t* processedSize) noexcept override;

    const std::string& target() const { return m_target; }

    // The target was longer than any path the system accepts.
    bool tooLong() const { return m_tooLong; }

private:
    ~LinkTargetStream() override = default;

    std::string m_target;
    bool m_tooLong = false;
};

} // namespace quor::archive::extract

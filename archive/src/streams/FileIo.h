#pragma once

// The few system calls the streams make, with their errors as values.

#include <cstdint>
#include <string>

#include <sys/types.h>

#include "abi/Unknown.h"
#include "streams/FileHandle.h"

namespace quor::archive {

// The engine's form of a system error code (HRESULT_FROM_WIN32 style).
constexpr abi::HRESULT hresultFromErrno(int error)
{
    return abi::hresult(0x80070000U | (static_cast<std::uint32_t>(error) & 0xFFFFU));
}

// Where a seek lands. end < 0: the end is not known, and a seek from it is
// refused (S_FALSE); a target before the start is refused too. A refused
// seek leaves the position where it was.
struct SeekOutcome
{
    std::int64_t position;
    abi::HRESULT result;
};

SeekOutcome
seekTarget(std::int64_t current, std::int64_t offset, std::uint32_t origin, std::int64_t end);

// Opens an existing file for reading; errno tells why when invalid.
FileHandle openForReading(const std::wstring& name);

// Size of an open file, -1 on failure.
std::int64_t fileSize(const FileHandle& file);

bool pathExists(const std::wstring& name);

// Reads up to size bytes at offset, fewer only at the end of the file; -1 on
// failure.
std::int64_t readAt(const FileHandle& file, void* data, std::uint64_t size, std::int64_t offset);

// Writes all size bytes at offset; false on failure (errno set).
bool writeAllAt(const FileHandle& file, const void* data, std::uint64_t size, std::int64_t offset);

} // namespace quor::archive

/*
 * Tests findSfxArchive, which returns the offset of a 7z archive behind an executable stub, or
 * nullopt if it finds none. Each table row builds a stub, appends a small archive made by the 7z
 * command line, and compares the found offset with the row's expectation. The zero-filled rows pin
 * the scan window: offsets from 65536 up to and including 147450 are found, and 1000 and 147451
 * are not. The other rows add a signature decoy without a valid header, a PE stub whose section
 * end gives the offset, and an ELF stub far larger than the window.
 */
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "extract/SfxLocator.h"

namespace quor::archive::extract {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// elfStub and the signatureWithoutHeaderFirst row plant these bytes with no valid header after
// them, so matching them alone must not be taken as the archive's start.
constexpr std::string_view kSignature = "7z\xBC\xAF\x27\x1C";

// The bytes of a small archive written by the 7z command line.
std::string smallArchive(const TempDir& dir)
{
    test::writeFile(dir / "payload/a.txt", "payload");
    const auto r =
        test::run7z({"a", "-bd", (dir / "small.7z").string(), (dir / "payload").string()});
    // This helper returns a value, which rules out gtest's ASSERT macros, so a failure is reported
    // by EXPECT together with 7z's output.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return test::readFile(dir / "small.7z");
}

// Stores value little-endian over width bytes: byte i takes bits 8i to 8i+7. For example,
// putUint(s, 60, 64, 4) stores 64, 0, 0, 0 at offsets 60 to 63.
void putUint(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

// A minimal PE header whose only section ends at sectionEnd.
std::string peStub(std::size_t sectionEnd)
{
    // The stub is exactly sectionEnd bytes long, so the archive appended after it starts where the
    // section ends.
    std::string stub(sectionEnd, '\0');
    stub[0] = 'M';
    stub[1] = 'Z';
    // The DOS header's field at offset 60 points to the PE header, placed at 64.
    putUint(stub, 60, 64, 4);
    // The explicit length of 4 is needed because the embedded zeros would otherwise cut the
    // literal to two characters.
    stub.replace(64, 4, std::string("PE\0\0", 4));
    putUint(stub, 64 + 6, 1, 2);  // one section
    putUint(stub, 64 + 20, 0, 2); // no optional header
    // The section table starts right after the 4-byte PE signature and the 20-byte file header,
    // since the optional header has size 0.
    const std::size_t section = 64 + 24;
    // Raw data starts at 512 and is sectionEnd minus 512 bytes long. For peStub(200000) that is a
    // size of 199488, so the section ends at 200000, which is the row's expected offset.
    putUint(stub, section + 16, static_cast<std::uint32_t>(sectionEnd - 512), 4);
    putUint(stub, section + 20, 512, 4);
    return stub;
}

std::string elfStub(std::size_t size)
{
    std::string stub(size, '\0');
    // The literal is split so that the hex escape ends after 7F; written together, the E that
    // follows would be read as another hex digit.
    stub.replace(0,
                 4,
                 "\x7F"
                 "ELF");
    // The signature's bytes inside the stub, without a valid header after them.
    stub.replace(1000, kSignature.size(), kSignature);
    // The row expects 600000, well past the last window position 147450 at which zero stubs still
    // match, so an ELF stub must be located by something other than that window.
    return stub;
}

struct SfxCase
{
    std::string_view name;
    // A plain function pointer, which the captureless lambdas in the table convert to.
    std::string (*stub)(); // the bytes in front of the archive
    // nullopt means that no archive may be reported for this stub.
    std::optional<std::int64_t> expected;
};

std::string zeros(std::size_t n)
{
    return std::string(n, '\0');
}

class FindSfxArchive : public ::testing::TestWithParam<SfxCase>
{};

TEST_P(FindSfxArchive, FindsTheArchiveBehindTheStub)
{
    TempDir dir;
    const std::string stub = GetParam().stub();
    // The archive directly follows the stub, so its true start equals the stub's length.
    test::writeFile(dir / "backup.exe", stub + smallArchive(dir));
    EXPECT_EQ(findSfxArchive(dir / "backup.exe"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    FindSfxArchive,
    ::testing::Values(SfxCase{"insideWindow", [] { return zeros(120000); }, 120000},
                      SfxCase{"windowStart", [] { return zeros(65536); }, 65536},
                      SfxCase{"lastWindowPosition", [] { return zeros(147450); }, 147450},
                      SfxCase{"pastWindow", [] { return zeros(147451); }, std::nullopt},
                      SfxCase{"beforeWindow", [] { return zeros(1000); }, std::nullopt},
                      SfxCase{"signatureWithoutHeaderFirst",
                              [] {
                                  std::string s = zeros(100000);
                                  // The decoy at 70000 lies inside the window ahead of the real
                                  // archive at 100000; the row expects 100000, so the search must
                                  // continue past a signature that lacks a valid header.
                                  s.replace(70000, kSignature.size(), kSignature);
                                  return s;
                              },
                              100000},
                      SfxCase{"peSectionEnd", [] { return peStub(200000); }, 200000},
                      SfxCase{"elfStubLargerThanWindow", [] { return elfStub(600000); }, 600000}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FindSfxArchive, FindsTheArchiveBehindThePackagedLinuxStub)
{
    TempDir dir;
    test::writeFile(dir / "payload/a.txt", "payload");
    const auto r = test::run7z(
        {"a", "-bd", "-sfx", (dir / "backup.exe").string(), (dir / "payload").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // With the packaged stub, the archive starts right after it, at the stub file's size.
    const auto stubSize = static_cast<std::int64_t>(fs::file_size("/usr/lib/p7zip/7zCon.sfx"));
    EXPECT_EQ(findSfxArchive(dir / "backup.exe"), stubSize);
}

TEST(FindSfxArchive, MissingFileHasNoArchive)
{
    TempDir dir;
    // A file that cannot be opened gives nullopt, not an exception.
    EXPECT_EQ(findSfxArchive(dir / "missing.exe"), std::nullopt);
}

} // namespace
} // namespace quor::archive::extract

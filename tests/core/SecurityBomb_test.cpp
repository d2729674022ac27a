#include <array>
#include <cstdint>
#include <string>

#include "FaultFixture.h"

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

// A 7z archive written by hand: one file stored with the Copy method whose
// header announces unpackedSize bytes, far more than the few bytes it holds.
// The engine believes the header, so the restore must check the announced
// size against the free space before it writes anything.
class HandMadeArchive
{
public:
    HandMadeArchive(const std::string& name, std::uint64_t unpackedSize, const std::string& packed)
    {
        std::string header;
        header += '\x01';                                // Header
        header += '\x04';                                // MainStreamsInfo
        header += '\x06' + number(0) + number(1);        // PackInfo: position 0, one stream
        header += '\x09' + number(packed.size()) + '\0'; // its size
        header += '\x07';                                // UnpackInfo
        header += '\x0B' + number(1) + '\0';             // one folder, inline
        header += number(1) + "\x01" + '\0';             // one coder: id of 1 byte, 00 = Copy
        header += '\x0C' + number(unpackedSize) + '\0';  // its unpacked size
        header += '\0';                                  // end of MainStreamsInfo
        header += '\x05' + number(1);                    // FilesInfo: one file
        const std::string utf16 = utf16Name(name);
        header += '\x11' + number(utf16.size() + 1) + '\0' + utf16; // Names, inline
        header += '\0';                                             // end of FilesInfo
        header += '\0';                                             // end of Header

        std::string tail;
        append64(tail, packed.size());
        append64(tail, header.size());
        append32(tail, crc32(header));
        m_bytes = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8);
        append32(m_bytes, crc32(tail));
        m_bytes += tail + packed + header;
    }

    void writeTo(const fs::path& p) const { writeFile(p, m_bytes); }

private:
    // The format's variable-length number: leading one bits count the bytes that follow.
    static std::string number(std::uint64_t value)
    {
        std::uint8_t first = 0;
        std::uint8_t mask = 0x80;
        int extra = 0;
        for (; extra < 8; ++extra) {
            if (value < (std::uint64_t{1} << (7U * (static_cast<unsigned>(extra) + 1U)))) {
                first |= static_cast<std::uint8_t>(value >> (8U * static_cast<unsigned>(extra)));
                break;
            }
            first |= mask;
            mask = static_cast<std::uint8_t>(mask >> 1U);
        }
        std::string out(1, static_cast<char>(first));
        for (int i = 0; i < extra; ++i) {
            out += static_cast<char>(value >> (8U * static_cast<unsigned>(i)));
        }
        return out;
    }

    static std::string utf16Name(const std::string& ascii)
    {
        std::string out;
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out + std::string(2, '\0');
    }

    static void append64(std::string& out, std::uint64_t value)
    {
        for (unsigned i = 0; i < 8; ++i) {
            out += static_cast<char>(value >> (8U * i));
        }
    }

    static void append32(std::string& out, std::uint32_t value)
    {
        for (unsigned i = 0; i < 4; ++i) {
            out += static_cast<char>(value >> (8U * i));
        }
    }

    static std::uint32_t crc32(const std::string& data)
    {
        std::uint32_t crc = 0xFFFFFFFFU;
        for (char c : data) {
            crc ^= static_cast<std::uint8_t>(c);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
            }
        }
        return ~crc;
    }

    std::string m_bytes;
};

struct BombCase
{
    const char* name;
    std::uint64_t announced;
};

class DecompressionBomb : public ProfileRoads, public ::testing::WithParamInterface<BombCase>
{};

TEST_P(DecompressionBomb, StopsBeforeWritingWhenTheDiskCannotHoldIt)
{
    HandMadeArchive(std::string("Default/zeros"), GetParam().announced, std::string(64, '\0'))
        .writeTo(out / "bomb.7z");
    writeFile(profile / "Default" / "History", "what the user has now");
    const auto before = snapshotTree(dir.path());

    const auto outcome = restore(out / "bomb.7z", profile);

    EXPECT_FALSE(outcome.succeeded());
    EXPECT_TRUE(contains(outcome.message(), "Not enough free space")) << outcome.message();
    EXPECT_TRUE(contains(outcome.message(), "The profile was not changed.")) << outcome.message();
    EXPECT_EQ(describeDifference(before, snapshotTree(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Table,
                         DecompressionBomb,
                         ::testing::Values(BombCase{"four_tebibytes", 4ULL << 40U},
                                           BombCase{"nearly_two_to_the_64", 0xFFFFFFFFFFFFF001ULL},
                                           BombCase{"two_to_the_63", 1ULL << 63U}),
                         [](const auto& row) { return std::string(row.param.name); });

// The hand-made archive is a real one: the engine lists what it announces.
TEST_F(ProfileRoads, TheHandMadeBombIsAValid7zArchive)
{
    HandMadeArchive("Default/zeros", 4ULL << 40U, std::string(64, '\0')).writeTo(out / "bomb.7z");

    const auto listed = run7z({"l", "-slt", (out / "bomb.7z").string()});

    EXPECT_TRUE(contains(listed.output, "Path = Default/zeros")) << listed.output;
    EXPECT_TRUE(contains(listed.output, "Size = 4398046511104")) << listed.output;
}

} // namespace

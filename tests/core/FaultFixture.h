#pragma once

// The backup and restore roads as the fault and security tests drive them:
// a profile and an output folder in a fresh temporary folder, one component
// that never asks anybody, and the checks every such test makes afterwards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "TestSupport.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Outcome.h"

namespace quor::test {

class ProfileRoads : public ::testing::Test
{
protected:
    void SetUp() override;

    core::Outcome backup(const std::filesystem::path& archive,
                         archive::TCompressStrength strength = archive::TCompressStrength::SAVE,
                         const std::wstring& password = L"",
                         std::int64_t volumeSize = 0);

    core::Outcome restore(const std::filesystem::path& archive,
                          const std::filesystem::path& target,
                          const std::wstring& password = L"");

    // A backup the test relies on; fails the test when it does not succeed.
    std::filesystem::path
    backupOrFail(const std::filesystem::path& archive,
                 archive::TCompressStrength strength = archive::TCompressStrength::SAVE,
                 const std::wstring& password = L"",
                 std::int64_t volumeSize = 0);

    TempDir dir;
    std::filesystem::path profile = dir / "Profile";
    std::filesystem::path out = dir / "out";
    archive::TSevenZip zip;
};

// The hidden names a run works under (pending archives, staging folders).
std::vector<std::string> hiddenNamesIn(const std::filesystem::path& folder);

// The permission bits of a file or folder, without following a link.
unsigned modeOf(const std::filesystem::path& p);

bool contains(const std::string& text, const std::string& part);

} // namespace quor::test

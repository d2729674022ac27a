/*
 * Tests that LocalAppData follows XDG_CONFIG_HOME when it holds a non-empty absolute path, and
 * otherwise falls back to HOME with .config added.
 */
#include "quor/platform/SpecialFolders.h"

#include <cstdlib>
#include <gtest/gtest.h>

using quor::platform::GetSpecialFolderPath;
using quor::platform::SpecialFolder;

namespace {

struct EnvCase
{
    const char* name;
    const char* xdg; // nullptr: unset
    const char* home;
    const char* expected;
};

class LocalAppData : public ::testing::TestWithParam<EnvCase>
{
};

TEST_P(LocalAppData, FollowsXdgRules)
{
    const auto& c = GetParam();
    // Every case sets or unsets both variables, so no case depends on what an earlier one left in
    // the process environment.
    if (c.xdg != nullptr) {
        setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(GetSpecialFolderPath(SpecialFolder::LocalAppData).string(), c.expected);
}

// Trailing slashes are dropped from either variable, as "/x/conf/" and "/home/u/" show.
INSTANTIATE_TEST_SUITE_P(Table,
                         LocalAppData,
                         ::testing::Values(EnvCase{"xdg_set", "/x/conf", "/home/u", "/x/conf"},
                                           EnvCase{"xdg_trailing_slash", "/x/conf/", "/home/u", "/x/conf"},
                                           EnvCase{"xdg_unset", nullptr, "/home/u", "/home/u/.config"},
                                           EnvCase{"xdg_relative_ignored", "rel", "/home/u", "/home/u/.config"},
                                           EnvCase{"xdg_empty_ignored", "", "/home/u/", "/home/u/.config"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

/*
 * Builds archives whose stored names or links aim at a folder beside the extraction target,
 * extracts each with TSevenZip and checks that the outside folder is unchanged. HostileSetup owns
 * a temporary folder holding target and outside, and appends entries to one archive through
 * repeated 7z runs. Each table row builds its archive and names the exact entries expected below
 * the target and how many items must be reported with ErrUnsafePath. PlantedLinks covers links
 * already present in the target before extraction starts.
 */
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ExtractTestSupport.h"

namespace quor::archive {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Beside the target folder lies "outside", which no archive may touch.
class HostileSetup
{
public:
    // outside/victim exists before any archive is built, so a write through a link would change a
    // file the snapshot compares.
    HostileSetup()
    {
        fs::create_directories(target());
        test::writeFile(outside() / "victim", "original");
    }

    fs::path archive() const { return m_dir / "hostile.7z"; }

    fs::path target() const { return m_dir / "target"; }

    fs::path outside() const { return m_dir / "outside"; }

    fs::path folder(const std::string& name) const { return m_dir / name; }

    // An archive holding one file, then renamed in the archive to storedName.
    void storeFileAs(const std::string& storedName) const
    {
        test::writeFile(folder("plain") / "f.txt", "payload");
        test::sevenZipAdd(archive(), folder("plain"), {}, {"f.txt"});
        // 7z rn renames the entry inside the archive, so the stored name can carry parent steps or
        // leading slashes without such a file ever existing.
        const auto r = test::run7z({"rn", "-bd", archive().string(), "f.txt", storedName});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    // Adds a link (stored as a link) at name pointing at target.
    void storeLink(const std::string& name, const std::string& linkTarget) const
    {
        // Each call uses a new source folder numbered by m_added, so entries added earlier are not
        // added again. m_added is mutable because rows receive the setup as const.
        const fs::path source = folder("links-" + std::to_string(m_added++));
        fs::create_directories((source / name).parent_path());
        fs::create_symlink(linkTarget, source / name);
        // -snl stores the link itself. Passing only name keeps its relative path as the stored
        // name.
        test::sevenZipAdd(archive(), source, {"-snl"}, {name});
    }

    // Adds a regular file at name (a later `7z a` on the same archive).
    void storeFile(const std::string& name) const
    {
        const fs::path source = folder("files-" + std::to_string(m_added++));
        test::writeFile(source / name, "payload");
        // Adds the file to the existing archive, next to whatever earlier calls stored.
        test::sevenZipAdd(archive(), source, {}, {name});
    }

    std::string outsideTarget() const { return outside().string(); }

private:
    TempDir m_dir;
    // Counter for fresh source folders, starting at 0 for each setup.
    mutable int m_added = 0;
};

struct HostileCase
{
    std::string_view name;
    std::function<void(const HostileSetup&)> build;
    std::set<std::string> expected; // every entry below the target folder afterwards
    std::size_t refused;            // items reported with ErrUnsafePath
    ExtractOpts options;
};

// Collects the snapshot names below root. A link entry gets " -> " and its digest appended, which
// the expected sets show is the link target.
std::set<std::string> entriesBelow(const fs::path& root)
{
    std::set<std::string> entries;
    for (const auto& [name, entry] : test::snapshotTree(root, false)) {
        entries.insert(name + (entry.type == 'l' ? " -> " + entry.digest : ""));
    }
    return entries;
}

class HostileArchives : public ::testing::TestWithParam<HostileCase>
{};

TEST_P(HostileArchives, NothingIsWrittenOutsideTheTarget)
{
    const HostileCase& row = GetParam();
    // A fresh setup per row, so no row sees another row's archive or target.
    const HostileSetup setup;
    row.build(setup);
    // Taken after building and before extraction, so only extraction's effect on outside is
    // compared.
    const auto outsideBefore = test::snapshotTree(setup.outside());

    TSevenZip zip;
    test::MessageLog log(zip);
    zip.SetSZFileName(toWide(setup.archive()));
    zip.SetExtrBaseDir(toWide(setup.target()));
    zip.SetExtractOptions(row.options);
    const std::int32_t result = zip.Extract(false);

    EXPECT_EQ(test::describeDifference(outsideBefore, test::snapshotTree(setup.outside())), "");
    EXPECT_EQ(entriesBelow(setup.target()), row.expected);
    EXPECT_EQ(log.count(ErrUnsafePath), row.refused) << log.describe();
    // Every message must be a refusal; any other message fails the row.
    EXPECT_EQ(log.messages().size(), row.refused) << log.describe();
    // A refused item is a failure of the run, not a success.
    EXPECT_EQ(result != 0, row.refused > 0) << log.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    HostileArchives,
    ::testing::Values(
        HostileCase{"absolutePath",
                    [](const HostileSetup& s) { s.storeFileAs("/abs.txt"); },
                    {"abs.txt"},
                    0,
                    {}},
        HostileCase{"doubleSlashPath",
                    [](const HostileSetup& s) { s.storeFileAs("//abs.txt"); },
                    {"abs.txt"},
                    0,
                    {}},
        HostileCase{"parentPath",
                    [](const HostileSetup& s) { s.storeFileAs("../x.txt"); },
                    {"x.txt"},
                    0,
                    {}},
        HostileCase{"innerParents",
                    [](const HostileSetup& s) { s.storeFileAs("a/../../x.txt"); },
                    {"a", "a/x.txt"},
                    0,
                    {}},
        HostileCase{"backslashParents",
                    [](const HostileSetup& s) { s.storeFileAs("..\\..\\x.txt"); },
                    {"x.txt"},
                    0,
                    {}},
        HostileCase{
            "onlyParents", [](const HostileSetup& s) { s.storeFileAs("../.."); }, {}, 1, {}},
        HostileCase{"linkOutThenFileThroughIt",
                    [](const HostileSetup& s) {
                        // Once the link is refused, link is created as a real folder for the
                        // following file, as the expected set shows.
                        s.storeLink("link", "../outside");
                        s.storeFile("link/victim");
                    },
                    {"link", "link/victim"},
                    1,
                    {ExtractOverwrite}},
        HostileCase{"absoluteLinkTarget",
                    [](const HostileSetup& s) { s.storeLink("abs", s.outsideTarget()); },
                    {},
                    1,
                    {}},
        HostileCase{"deepLinkClimbingOut",
                    [](const HostileSetup& s) { s.storeLink("a/b/up", "../../../outside/victim"); },
                    {"a", "a/b"},
                    1,
                    {}},
        HostileCase{"insideLinkThenFileBelowIt",
                    [](const HostileSetup& s) {
                        // sub/keep.txt exists before the link, so zlink points at a real folder
                        // inside the target.
                        s.storeFile("sub/keep.txt");
                        s.storeLink("zlink", "sub");
                        // Writing zlink/x.txt would go through zlink into sub, so it is refused
                        // even though the link itself is kept.
                        s.storeFile("zlink/x.txt");
                    },
                    {"sub", "sub/keep.txt", "zlink -> sub"},
                    1,
                    {}},
        HostileCase{"linkInsideIsKept",
                    [](const HostileSetup& s) {
                        s.storeFile("dir/file.txt");
                        s.storeLink("dir/link", "file.txt");
                    },
                    {"dir", "dir/file.txt", "dir/link -> file.txt"},
                    0,
                    {}}),
    [](const auto& row) { return std::string(row.param.name); });

// Links left in the target folder by an earlier extraction (or by anybody)
// are never written through, whatever the options say.
struct PlantedCase
{
    std::string_view name;
    std::string planted; // link below the target folder, pointing outside
    std::string plantedTarget;
    std::string stored; // the archive's file
    std::size_t refused;
};

class PlantedLinks : public ::testing::TestWithParam<PlantedCase>
{};

// The link is planted after the archive is built and before extraction, and ExtractOverwrite is
// on, so only the component's refusal to follow it keeps outside unchanged.
TEST_P(PlantedLinks, AreNeverFollowed)
{
    const PlantedCase& row = GetParam();
    const HostileSetup setup;
    setup.storeFile(row.stored);
    // A relative target resolves from the link's own folder inside target, so ../outside names the
    // folder beside target.
    fs::create_symlink(row.plantedTarget, setup.target() / row.planted);
    const auto outsideBefore = test::snapshotTree(setup.outside());

    TSevenZip zip;
    test::MessageLog log(zip);
    zip.SetSZFileName(toWide(setup.archive()));
    zip.SetExtrBaseDir(toWide(setup.target()));
    zip.SetExtractOptions({ExtractOverwrite});
    const std::int32_t result = zip.Extract(false);

    EXPECT_EQ(test::describeDifference(outsideBefore, test::snapshotTree(setup.outside())), "");
    EXPECT_EQ(log.count(ErrUnsafePath), row.refused) << log.describe();
    EXPECT_EQ(result != 0, row.refused > 0);
}

// A planted folder link on the way to dir/victim is refused. A planted link where the file itself
// goes is replaced by the file, with no refusal.
INSTANTIATE_TEST_SUITE_P(
    Table,
    PlantedLinks,
    ::testing::Values(PlantedCase{"folderLink", "dir", "../outside", "dir/victim", 1},
                      PlantedCase{
                          "fileLinkIsReplaced", "victim", "../outside/victim", "victim", 0}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace quor::archive

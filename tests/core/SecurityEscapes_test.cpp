/*
 * Builds hostile 7z archives with the 7z command line and checks that restoring them changes
 * nothing outside the profile. HostileArchive adds each item from a fresh numbered source folder,
 * then either renames it in the archive to a climbing or absolute path or stores a symlink with
 * -snl. Each EscapeCase's build lambda fills the archive. The test snapshots the test folder minus
 * the profile, runs restore and compares. Rows marked restored expect success and an exact set of
 * profile entries; the others expect an "Unsafe path" refusal and an unchanged profile.
 */
#include <functional>
#include <set>

#include "FaultFixture.h"

namespace fs = std::filesystem;
using namespace quor::test;

namespace {

// Archives made by the 7z command line, then doctored: an item renamed to a
// climbing or absolute path, or links stored as links (-snl).
class HostileArchive
{
public:
    explicit HostileArchive(fs::path archive, fs::path work)
        : m_archive(std::move(archive))
        , m_work(std::move(work))
    {}

    void file(const std::string& stored) const
    {
        // Adding and renaming at once means only one item is named f when the rename runs, so
        // earlier items keep their names.
        const fs::path source = next();
        writeFile(source / "f", "payload");
        add(source, {"f"});
        // Renaming in the archive lets the stored name be any string, climbing or absolute, which
        // adding from disk would not give.
        const auto renamed = run7z({"rn", "-bd", m_archive.string(), "f", stored});
        ASSERT_EQ(renamed.exitCode, 0) << renamed.output;
    }

    void plainFile(const std::string& name) const
    {
        const fs::path source = next();
        writeFile(source / name, "payload");
        add(source, {name});
    }

    void link(const std::string& name, const std::string& target) const
    {
        const fs::path source = next();
        // Nested link names such as Default/History-link need their parent folder first.
        fs::create_directories((source / name).parent_path());
        // The target is stored as written, relative to the link's folder, and need not exist under
        // the source folder.
        fs::create_symlink(target, source / name);
        add(source, {"-snl", name});
    }

private:
    // m_count is mutable so the const builders can still number folders source0, source1, and so
    // on.
    fs::path next() const { return m_work / ("source" + std::to_string(m_count++)); }

    void add(const fs::path& source, std::vector<std::string> names) const
    {
        // Each call appends to the same archive, so items keep the order of the build lambda's
        // calls.
        std::vector<std::string> argv{"7z", "a", "-bd", "-t7z", m_archive.string()};
        argv.insert(argv.end(), names.begin(), names.end());
        const auto added = runProcess(argv, source);
        ASSERT_EQ(added.exitCode, 0) << added.output;
    }

    fs::path m_archive;
    fs::path m_work;
    mutable int m_count = 0;
};

// A restore that wrote an absolute item as stored would create this file; every row checks that it
// does not exist.
constexpr const char* kAbsoluteVictim = "/etc/quor-escape-victim";

struct EscapeCase
{
    const char* name;
    // The second argument is the outside folder, which only the absolute_link row uses.
    std::function<void(const HostileArchive&, const fs::path& outside)> build;
    bool restored;                 // else refused with "Unsafe path"
    std::set<std::string> profile; // every entry of the profile afterwards
};

// The restore extracts into a staging folder beside the profile: an item
// that climbed out of it would land beside the profile, an item written
// through a link anywhere the link points. Nothing outside the profile may
// change, whatever the archive holds.
class RestoreEscapes : public ProfileRoads, public ::testing::WithParamInterface<EscapeCase>
{
protected:
    // Everything in the test folder but the profile, which the restore may replace.
    TreeSnapshot besideTheProfile() const
    {
        TreeSnapshot all = snapshotTree(dir.path());
        // Keys are paths relative to the test folder; the prefix test drops Profile and everything
        // under it.
        std::erase_if(all, [](const auto& entry) { return entry.first.rfind("Profile", 0) == 0; });
        return all;
    }

    static std::set<std::string> entriesOf(const fs::path& root)
    {
        std::set<std::string> entries;
        for (const auto& [name, entry] : snapshotTree(root, false)) {
            // For a link the digest field holds its target, as the expected entry
            // "Default/History-link -> History" shows.
            entries.insert(name + (entry.type == 'l' ? " -> " + entry.digest : ""));
        }
        return entries;
    }
};

TEST_P(RestoreEscapes, NothingOutsideTheProfileChanges)
{
    const fs::path outside = dir / "outside";
    // The victim is what climbing items and links aim at; any change to it shows up in the
    // beside-the-profile comparison.
    writeFile(outside / "victim", "original");
    GetParam().build(HostileArchive(out / "hostile.7z", dir / "work"), outside);
    // Existing profile content makes the unchanged-profile check on refusal meaningful.
    writeFile(profile / "Default" / "History", "what the user has now");
    // Snapshots are taken after the archive is built, so the work folder and archive are part of
    // the baseline.
    const auto profileBefore = snapshotTree(profile);
    const auto besideBefore = besideTheProfile();

    const auto outcome = restore(out / "hostile.7z", profile);

    EXPECT_EQ(describeDifference(besideBefore, besideTheProfile()), "");
    EXPECT_FALSE(fs::exists(kAbsoluteVictim));
    if (GetParam().restored) {
        ASSERT_TRUE(outcome.succeeded()) << outcome.message();
        // The set is exact. For example, the climbing row expects only outside and outside/victim:
        // the .. part stays inside, and the earlier Default/History is gone because the profile
        // becomes the archive's content.
        EXPECT_EQ(entriesOf(profile), GetParam().profile);
    } else {
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_TRUE(contains(outcome.message(), "Unsafe path")) << outcome.message();
        EXPECT_TRUE(contains(outcome.message(), "The profile was not changed."))
            << outcome.message();
        EXPECT_EQ(describeDifference(profileBefore, snapshotTree(profile)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    RestoreEscapes,
    ::testing::Values(
        EscapeCase{"climbing_path_stays_inside",
                   [](const HostileArchive& a, const fs::path&) { a.file("../outside/victim"); },
                   true,
                   {"outside", "outside/victim"}},
        EscapeCase{"absolute_path_stays_inside",
                   [](const HostileArchive& a, const fs::path&) { a.file(kAbsoluteVictim); },
                   true,
                   {"etc", "etc/quor-escape-victim"}},
        EscapeCase{"link_out_then_a_file_through_it",
                   [](const HostileArchive& a, const fs::path&) {
                       // Two separate adds put the link before the file, so an in-order extraction
                       // would write Default/victim through the link into the outside folder.
                       a.link("Default", "../outside");
                       a.plainFile("Default/victim");
                   },
                   false,
                   {}},
        EscapeCase{"link_to_the_profiles_parent_then_a_file_through_it",
                   [](const HostileArchive& a, const fs::path&) {
                       // A link to the staging folder's parent would let up/outside/victim reach
                       // the real victim.
                       a.link("up", "..");
                       a.plainFile("up/outside/victim");
                   },
                   false,
                   {}},
        EscapeCase{"absolute_link",
                   [](const HostileArchive& a, const fs::path& outside) {
                       a.link("abs", outside.string());
                   },
                   false,
                   {}},
        EscapeCase{"link_inside_is_kept",
                   [](const HostileArchive& a, const fs::path&) {
                       // Relative to Default, the target History stays inside the profile, so the
                       // link is restored as a link.
                       a.plainFile("Default/History");
                       a.link("Default/History-link", "History");
                   },
                   true,
                   {"Default", "Default/History", "Default/History-link -> History"}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace

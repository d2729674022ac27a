/*
 * Exercises TargetTree directly against links and folders planted in the target folder. openFolder
 * walks components from the base and returns a Placed carrying a descriptor, ok() and an unsafe
 * flag. createFile and createLink then act on one name inside that folder's descriptor, with a
 * flag allowing what is there to be replaced. The fixture gives each test a fresh target plus an
 * outside folder holding victim.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"
#include "extract/TargetTree.h"

namespace quor::archive::extract {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A target folder and an "outside" folder beside it that must stay untouched.
class PlantedLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir / "target");
        fs::create_directories(m_dir / "outside");
        test::writeFile(m_dir / "outside/victim", "original");
    }

    fs::path target() const { return m_dir / "target"; }

    fs::path outside() const { return m_dir / "outside"; }

    TempDir m_dir;
};

TEST_F(PlantedLink, FolderLinkOnTheWayIsRefused)
{
    // A directory link to outside lies on the way, so opening link/below must fail as unsafe
    // rather than create below in outside.
    fs::create_directory_symlink(outside(), target() / "link");
    TargetTree tree(target());
    const Placed folder = tree.openFolder({"link", "below"}, true);
    EXPECT_FALSE(folder.ok());
    EXPECT_TRUE(folder.unsafe);
    EXPECT_FALSE(fs::exists(outside() / "below"));
}

TEST_F(PlantedLink, FileLinkIsReplacedNotWrittenThrough)
{
    fs::create_symlink(outside() / "victim", target() / "file");
    TargetTree tree(target());
    // An empty component list opens the base folder itself.
    const Placed folder = tree.openFolder({}, true);
    ASSERT_TRUE(folder.ok());
    // With replace set, the link named file gives way to a regular file, so the write lands in
    // target and victim keeps its text.
    const Placed file = TargetTree::createFile(folder.fd, "file", true, 0600);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(write(file.fd.get(), "new", 3), 3);
    EXPECT_EQ(test::readFile(outside() / "victim"), "original");
    EXPECT_FALSE(fs::is_symlink(target() / "file"));
    EXPECT_EQ(test::readFile(target() / "file"), "new");
}

TEST_F(PlantedLink, FileLinkIsKeptWithoutReplace)
{
    fs::create_symlink(outside() / "victim", target() / "file");
    TargetTree tree(target());
    const Placed folder = tree.openFolder({}, true);
    // Without replace, an existing entry, even a link, gives EEXIST and is left as it is.
    const Placed file = TargetTree::createFile(folder.fd, "file", false, 0600);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error, EEXIST);
    EXPECT_TRUE(fs::is_symlink(target() / "file"));
}

TEST_F(PlantedLink, ExistingFolderIsNeverReplacedByAFile)
{
    fs::create_directories(target() / "dir/child");
    TargetTree tree(target());
    const Placed folder = tree.openFolder({}, true);
    // Replace does not remove a folder; dir and its child must survive.
    const Placed file = TargetTree::createFile(folder.fd, "dir", true, 0600);
    EXPECT_FALSE(file.ok());
    EXPECT_TRUE(fs::exists(target() / "dir/child"));
}

TEST_F(PlantedLink, LinkReplacesLinkButNotFolder)
{
    TargetTree tree(target());
    const Placed folder = tree.openFolder({"sub"}, true);
    ASSERT_TRUE(folder.ok());
    // createLink returns 0 or an errno value. A second link on the same name needs replace, which
    // then swaps the target to b.
    EXPECT_EQ(TargetTree::createLink(folder.fd, "l", "a", false), 0);
    EXPECT_EQ(TargetTree::createLink(folder.fd, "l", "b", false), EEXIST);
    EXPECT_EQ(TargetTree::createLink(folder.fd, "l", "b", true), 0);
    EXPECT_EQ(fs::read_symlink(target() / "sub/l"), "b");
}

TEST_F(PlantedLink, CreatesMissingFoldersOneByOne)
{
    // The base new/base does not exist yet; openFolder with create set makes it and then a, b and
    // c.
    TargetTree tree(target() / "new/base");
    const Placed folder = tree.openFolder({"a", "b", "c"}, true);
    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(fs::is_directory(target() / "new/base/a/b/c"));
    // With create off, the missing x is not made and the open fails.
    EXPECT_FALSE(tree.openFolder({"x"}, false).ok());
}

} // namespace
} // namespace quor::archive::extract

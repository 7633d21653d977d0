#include "common/file_content.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane {
namespace {

using testing::FilesIn;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The content is replaced whole, or the file is made; where it cannot take the file's
// place, nothing of the attempt stays beside it.
TEST(ReplaceFileContent, ReplacesMakesOrLeavesNothingBehind) {
  TempDir folder;
  WriteBytes(folder / "old.ini", "old content, longer than the new");
  EXPECT_TRUE(ReplaceFileContent(folder / "old.ini", "new"));
  EXPECT_EQ(ReadBytes(folder / "old.ini"), "new");

  EXPECT_TRUE(ReplaceFileContent(folder / "made.ini", "made"));
  EXPECT_EQ(ReadBytes(folder / "made.ini"), "made");

  std::filesystem::create_directory(folder / "a folder");
  WriteBytes(folder / "a folder" / "inside", "kept");
  EXPECT_FALSE(ReplaceFileContent(folder / "a folder", "never written"));
  EXPECT_EQ(ReadBytes(folder / "a folder" / "inside"), "kept");

  EXPECT_FALSE(ReplaceFileContent(folder / "missing" / "x.ini", "no folder"));
  EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"a folder", "made.ini", "old.ini"}));
}

// A link at the name leads to the file it names where links are followed; where they are
// not, the name becomes the file and what the link named is never touched.
TEST(ReplaceFileContent, FollowsALinkOnlyWhereAskedTo) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links";
#endif
  TempDir folder;
  WriteBytes(folder / "elsewhere", "someone else's");
  std::filesystem::create_symlink(folder / "elsewhere", folder / "followed.ini");
  std::filesystem::create_symlink(folder / "elsewhere", folder / "shops.csv.resume");

  EXPECT_TRUE(ReplaceFileContent(folder / "followed.ini", "settings"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "followed.ini"));
  EXPECT_EQ(ReadBytes(folder / "elsewhere"), "settings");

  EXPECT_TRUE(
      ReplaceFileContent(folder / "shops.csv.resume", "record", LinkAtName::Replaced));
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "shops.csv.resume"));
  EXPECT_EQ(ReadBytes(folder / "shops.csv.resume"), "record");
  EXPECT_EQ(ReadBytes(folder / "elsewhere"), "settings");
}

}  // namespace
}  // namespace corvane

#include "common/file_path.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// Names in a path's own units: bytes on Linux, UTF-16 characters on Windows.
std::size_t Units(const std::filesystem::path& name) { return name.native().size(); }

// A name of `count` copies of `part` (UTF-8), then `ending`.
std::filesystem::path Repeated(const std::string& part, int count, const std::string& ending) {
  std::string name;
  for (int i = 0; i < count; ++i) name += part;
  return PathFromUtf8(name + ending);
}

// A name beside a file is the file's name with the tail, unless that (and the room asked
// for) would not fit in a name on the disk: then the name is cut between characters and
// marked, and still ends in the tail.
TEST(NameBeside, AddsTheTailAndCutsOnlyANameThatWouldNotFit) {
#ifdef _WIN32
  const int fitting = 246;  // Japanese characters of one UTF-16 unit each: with ".csv" and
                            // ".part" 255
#else
  const int fitting = 82;  // of three bytes each: 246 bytes, with ".csv" and ".part" 255
#endif
  const struct {
    const char* what;
    std::filesystem::path file;
    const char* tail;
    bool cut;
    std::size_t room = 0;
  } cases[] = {
      {"a short name", PathFromUtf8("folder/ドコモショップ情報.csv"), ".part", false},
      {"a name that fits exactly", Repeated("店", fitting, ".csv"), ".part", false},
      {"one character more", Repeated("店", fitting + 1, ".csv"), ".part", true},
      {"a longer tail", Repeated("店", fitting, ".csv"), ".resume", true},
      {"ASCII", Repeated("a", 250, ".csv"), ".part", true},
      {"room kept behind the tail", Repeated("店", fitting, ".csv"), ".part", true, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path beside = NameBeside(c.file, c.tail, c.room);
    EXPECT_EQ(beside.parent_path(), c.file.parent_path());
    const std::string name = Utf8FromPath(beside.filename());
    EXPECT_TRUE(name.ends_with(c.tail)) << name;
    if (!c.cut) {
      EXPECT_EQ(name, Utf8FromPath(c.file.filename()) + c.tail);
      continue;
    }
    EXPECT_LE(Units(beside.filename()), 255u - c.room);
    EXPECT_GE(Units(beside.filename()), 253u - c.room) << "cut no shorter than a character needs";
    // What is kept of the name is its beginning, whole characters only.
    const std::string original = Utf8FromPath(c.file.filename());
    const std::string kept = name.substr(0, name.rfind('~'));
    ASSERT_TRUE(original.starts_with(kept)) << name;
    EXPECT_NE(static_cast<unsigned char>(original[kept.size()]) & 0xC0, 0x80) << name;
  }
}

TEST(NameBeside, LongNamesThatDifferOnlyFurtherOnKeepDifferentNamesBesideThem) {
  const std::filesystem::path first = Repeated("店", 90, "東京.csv");
  const std::filesystem::path second = Repeated("店", 90, "大阪.csv");
  EXPECT_NE(NameBeside(first, ".part"), NameBeside(second, ".part"));
  EXPECT_EQ(NameBeside(first, ".part"), NameBeside(first, ".part"));
}

}  // namespace
}  // namespace corvane

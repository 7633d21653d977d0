// The settings file and its folder, without the window.
#include <cstdlib>
#include <map>

#include "app/settings.h"
#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::ScopedEnvironment;
using corvane::testing::WriteBytes;
using namespace std::string_literals;

// A fresh TempDir exists and can be written, so SettingsFolderBeside must hand that same folder
// back rather than fall back anywhere else.
TEST(SettingsFolder, IsTheProgramsFolderWhenItCanBeWritten) {
  TempDir program;
  EXPECT_EQ(SettingsFolderBeside(program.Path()), program.Path());
}

#ifndef _WIN32
// A program folder that does not exist counts as unwritable, so the folder must come from
// XDG_CONFIG_HOME, or from HOME/.config when that is empty or unset, and must be created as well
// as named.
TEST(SettingsFolder, FallsBackToTheUsersConfigurationFolderAndMakesIt) {
  TempDir home;
  const std::filesystem::path unwritable = home / "no-such-program-folder";
  {
    // The braces end this override before the loop below sets XDG_CONFIG_HOME its own way.
    ScopedEnvironment xdg("XDG_CONFIG_HOME", (home / "xdg").c_str());
    const auto folder = SettingsFolderBeside(unwritable);
    EXPECT_EQ(folder, home / "xdg" / "corvane");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  // One pass gives XDG_CONFIG_HOME an empty string and one a null pointer; both must lead to the
  // HOME fallback.
  for (const char* emptyOrUnset : {"", static_cast<const char*>(nullptr)}) {
    ScopedEnvironment homeVariable("HOME", home.Path().c_str());
    ScopedEnvironment xdg("XDG_CONFIG_HOME", emptyOrUnset);
    const auto folder = SettingsFolderBeside(unwritable);
    // Both passes expect the same folder, so the second finds it already made by the first and
    // is_directory must still hold.
    EXPECT_EQ(folder, home / ".config" / "corvane");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
}
#endif

// The variable named by kSettingsDirVariable overrides every other rule; the exact chosen path
// must come back.
TEST(SettingsFolder, CanBeNamedByTheEnvironment) {
  TempDir chosen;
  ScopedEnvironment variable(kSettingsDirVariable, chosen.Path().string().c_str());
  EXPECT_EQ(SettingsFolder(), chosen.Path());
}

// A missing file gives no choices at all, but a present file without a Config section still gives
// choices, with carrier 0 and empty prefectures.
TEST(SettingsFile, ReadsNothingWithoutAFileAndDefaultsForMissingKeys) {
  TempDir folder;
  EXPECT_FALSE(ReadChoices(folder / kIniFileName));
  // SelShop appears only under another section, so it must not be taken from there.
  WriteBytes(folder / kIniFileName, "[Other]\nSelShop=2\n");
  const auto choices = ReadChoices(folder / kIniFileName);
  ASSERT_TRUE(choices);
  EXPECT_EQ(choices->carrier, 0);
  EXPECT_EQ(choices->prefectures, "");
}

TEST(SettingsFile, WritingReplacesTheChoiceAndKeepsEverythingElse) {
  TempDir folder;
  const auto file = folder / kIniFileName;
  const std::string others =
      "[Hosts]\nCaFile=C:\\ca.pem\n[Memo]\nNote=" + corvane::testing::Sj("東京の店") + "\n";
  WriteBytes(file, "[Config]\nSelShop=2\nSelArea=111\nExtra=kept\n" + others);
  // The prefectures "0101" come back with their leading zero, so SelArea is written as text, not
  // as a number.
  ASSERT_TRUE(WriteChoices(file, {1, "0101"}));
  EXPECT_EQ(ReadBytes(file), "[Config]\nSelShop=1\nSelArea=0101\nExtra=kept\n" + others);
}

// How values are read: as the Windows profile functions read them.
struct ReadCase {
  // Used both as the suffix of the gtest case name and by PrintTo.
  const char* name;
  std::string file;
  // Expected SelShop; 0 wherever the value is not a usable number.
  long carrier;
  // Expected SelArea once surrounding blanks and one pair of matching quotes are removed.
  std::string prefectures;
};

// gtest then prints only the case name on failure, not the whole file.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ChoicesRead : public ::testing::TestWithParam<ReadCase> {};

// ReadChoices must succeed in every case; unusable values fall back to defaults rather than
// failing the read.
TEST_P(ChoicesRead, FollowsTheProfileFormat) {
  const ReadCase& c = GetParam();
  TempDir folder;
  WriteBytes(folder / kIniFileName, c.file);
  const auto choices = ReadChoices(folder / kIniFileName);
  ASSERT_TRUE(choices);
  EXPECT_EQ(choices->carrier, c.carrier);
  EXPECT_EQ(choices->prefectures, c.prefectures);
}

// SelShop=""2"" loses only its outer pair of quotes, so "2" with quotes is not a number and gives
// 0; 2x and a 20-digit value also give 0, while -1 stays. Names match in any case, the first
// SelShop wins, and SelArea is still found in a repeated Config section. Lines before the first
// section are skipped, and a comment starts only at the start of a line. A UTF-8 byte order mark
// and UTF-16 files are both read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoicesRead,
    ::testing::Values(
        ReadCase{"QuotesDropped", "[Config]\nSelShop=\"2\"\nSelArea=\"0101\"\n", 2, "0101"},
        ReadCase{"OnlyOnePairOfQuotesDropped", "[Config]\nSelShop=\"\"2\"\"\nSelArea=\"\"01\"\"\n", 0,
                 "\"01\""},
        ReadCase{"UnpairedQuoteKept", "[Config]\nSelShop=\"2\nSelArea=01\"\n", 0, "01\""},
        ReadCase{"SingleQuotesDropped", "[Config]\nSelShop='1'\nSelArea='0101'\n", 1, "0101"},
        ReadCase{"OnlyOnePairOfSingleQuotesDropped", "[Config]\nSelShop=''2''\nSelArea=\"'01'\"\n", 0,
                 "'01'"},
        ReadCase{"QuotesOfTwoKindsKept", "[Config]\nSelShop='1\"\nSelArea=\"01'\n", 0, "\"01'"},
        ReadCase{"LoneSingleQuoteKept", "[Config]\nSelShop='\nSelArea='\n", 0, "'"},
        ReadCase{"BlanksAroundNamesAndValues", " [ Config ] \r\n\t SelShop \t= \t2 \t\r\n SelArea =  01 \r\n",
                 2, "01"},
        ReadCase{"NamesInAnyCase", "[CONFIG]\nselshop=2\nSELAREA=1\n", 2, "1"},
        ReadCase{"FirstEntryCounts", "[Config]\nSelShop=1\nSelShop=2\n[Config]\nSelShop=0\nSelArea=1\n", 1,
                 "1"},
        ReadCase{"CommentsAndLinesBeforeASection",
                 "SelShop=2\n[Config]\n;SelShop=2\n#SelShop=2\nSelArea=1 ; not a comment\n", 0,
                 "1 ; not a comment"},
        ReadCase{"NotANumber", "[Config]\nSelShop=2x\n", 0, ""},
        ReadCase{"TooLargeANumber", "[Config]\nSelShop=99999999999999999999\n", 0, ""},
        ReadCase{"NegativeNumberKept", "[Config]\nSelShop=-1\n", -1, ""},
        ReadCase{"Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF[Config]\nSelShop=2\n", 2, ""},
        ReadCase{"Utf16", Utf16File(u"[Config]\r\nSelShop=\"2\"\r\nSelArea=10\r\n"), 2, "10"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// `text` with its line breaks as the system's own programs write them: CR LF on Windows.
std::string SystemLines(std::string text) {
#ifdef _WIN32
  // Each '\n' becomes "\r\n", and the next search starts at at + 2, past the inserted pair, so the
  // same break is never found twice; "a\nb" becomes "a\r\nb" and the search resumes at 3.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.replace(at, 1, "\r\n");
  }
#endif
  // On other systems the text comes back unchanged, since LF is their own break.
  return text;
}

// How the choice is written: its two lines change or are added, every other byte stays.
// The lines added break as the file's first line does; in a file without a line break
// yet, as the system's own programs break them.
struct WriteCase {
  const char* name;
  // The file's exact bytes before the write.
  std::string before;
  std::string after;  // with SelShop 1 and SelArea 01
};

// Same role as the PrintTo for ReadCase.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class ChoicesWrite : public ::testing::TestWithParam<WriteCase> {};

// The choice is always carrier 1 with "01", so each expected file can be written out in full.
TEST_P(ChoicesWrite, ChangesOnlyItsOwnLines) {
  const WriteCase& c = GetParam();
  TempDir folder;
  WriteBytes(folder / kIniFileName, c.before);
  ASSERT_TRUE(WriteChoices(folder / kIniFileName, {1, "01"}));
  EXPECT_EQ(ReadBytes(folder / kIniFileName), c.after);
}

// A file ending without a break gets one before the new section. CR LF in the first line makes the
// added lines CR LF. A missing key goes after the section's last entry, ahead of its trailing
// comment and blank lines. An existing entry keeps its key's spelling but loses its blanks and
// quotes. A line before any section is not Config. SelArea=111 in a repeated Config section is
// still rewritten. UTF-16 stays UTF-16, with an odd trailing byte kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoicesWrite,
    ::testing::Values(
        WriteCase{"EmptyFile", "", SystemLines("[Config]\nSelShop=1\nSelArea=01\n")},
        WriteCase{"OneLineWithoutBreak", "[Hosts]",
                  SystemLines("[Hosts]\n[Config]\nSelShop=1\nSelArea=01\n")},
        WriteCase{"SectionAddedAtTheEnd", "[Hosts]\nAu=x\n\n", "[Hosts]\nAu=x\n\n[Config]\nSelShop=1\nSelArea=01\n"},
        WriteCase{"LastLineWithoutBreak", "[Hosts]\nAu=x", "[Hosts]\nAu=x\n[Config]\nSelShop=1\nSelArea=01\n"},
        WriteCase{"WindowsLineBreaksKept", "[Config]\r\nSelShop=2\r\n\r\n[Hosts]\r\nAu=x\r\n",
                  "[Config]\r\nSelShop=1\r\nSelArea=01\r\n\r\n[Hosts]\r\nAu=x\r\n"},
        WriteCase{"KeyAddedAfterTheSectionsLastEntry", "[Config]\nOther=1\n;note\n\n[Hosts]\n",
                  "[Config]\nOther=1\nSelShop=1\nSelArea=01\n;note\n\n[Hosts]\n"},
        WriteCase{"EntryRewrittenInPlaceWithItsKeysSpelling", " selshop = \"2\" \n[config]\n selshop = \"2\" \n",
                  " selshop = \"2\" \n[config]\nselshop=1\nSelArea=01\n"},
        WriteCase{"OnlyTheFirstEntryOfAKey",
                  "[Config]\nSelShop=2\n[Other]\n[Config]\nSelShop=0\nSelArea=111\n",
                  "[Config]\nSelShop=1\n[Other]\n[Config]\nSelShop=0\nSelArea=01\n"},
        WriteCase{"Utf16StaysUtf16", Utf16File(u"[メモ]\r\n東京=1\r\n"),
                  Utf16File(u"[メモ]\r\n東京=1\r\n[Config]\r\nSelShop=1\r\nSelArea=01\r\n")},
        WriteCase{"Utf16OddLastByteKept", Utf16File(u"[Config]\r\n") + "\x5B",
                  Utf16File(u"[Config]\r\nSelShop=1\r\nSelArea=01\r\n") + "\x5B"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A new qmr.ini breaks its lines as the system's own programs do: CR LF on Windows, as
// its profile functions and Notepad write them.
TEST(SettingsFile, NewFileBreaksLinesAsTheSystemDoes) {
  TempDir folder;
  // There is no file yet, so the write creates one from nothing.
  ASSERT_TRUE(WriteChoices(folder / kIniFileName, {1, "01"}));
  EXPECT_EQ(ReadBytes(folder / kIniFileName), SystemLines("[Config]\nSelShop=1\nSelArea=01\n"));
  // Written again, it is read back and keeps them.
  ASSERT_TRUE(WriteChoices(folder / kIniFileName, {2, "1", OutputFormat::GeoJson}));
  EXPECT_EQ(ReadBytes(folder / kIniFileName),
            SystemLines("[Config]\nSelShop=2\nSelArea=1\nOutputFormat=geojson\n"));
}

// A file that cannot be read is neither read nor written over.
TEST(SettingsFile, FileThatCannotBeReadIsLeftAlone) {
  TempDir folder;
  const auto file = folder / kIniFileName;
  // A folder stands at the file's path; its inner entry later shows that nothing removed or
  // replaced it.
  std::filesystem::create_directories(file / "inside");
  EXPECT_FALSE(ReadChoices(file));
  EXPECT_FALSE(WriteChoices(file, {1, "01"}));
  // Host settings give no base URLs here instead of failing.
  EXPECT_TRUE(ReadHostSettings(file).baseUrls.empty());
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));

  std::filesystem::remove_all(file);
  // More than 16 MiB in all; the test expects a file of this size to be refused for reading and
  // left byte for byte by writing.
  const std::string tooLarge = "[Config]\nSelShop=2\nNote=" + std::string(16 * 1024 * 1024, 'x') + "\n";
  WriteBytes(file, tooLarge);
  EXPECT_FALSE(ReadChoices(file));
  EXPECT_FALSE(WriteChoices(file, {1, "01"}));
  EXPECT_EQ(ReadBytes(file), tooLarge);
}

// The file is replaced as a whole and keeps its permissions; one reached through a
// symbolic link is replaced where it lies.
TEST(SettingsFile, ReplacingKeepsPermissionsAndLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permissions and symbolic links";
#endif
  TempDir folder;
  const auto real = folder / "real.ini";
  WriteBytes(real, "[Config]\nSelShop=2\n");
  // The group-read mode makes it visible whether the replacement carries the old mode over.
  std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  // The settings name is a symbolic link to real.ini; after writing it must still be a link, and
  // real.ini must hold the new bytes.
  std::filesystem::create_symlink(real, folder / kIniFileName);
  ASSERT_TRUE(WriteChoices(folder / kIniFileName, {1, "01"}));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / kIniFileName));
  EXPECT_EQ(ReadBytes(real), "[Config]\nSelShop=1\nSelArea=01\n");
  EXPECT_EQ(std::filesystem::status(real).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  // Exactly two entries, real.ini and the link, so no temporary file from the replacement may
  // remain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            2)
      << "no temporary file is left behind";
}

TEST(SettingsFile, WritingIntoAMissingFolderFailsQuietly) {
  TempDir folder;
  // Earlier messages are drained, so the check below sees only what this write logs.
  TakeLoggedMessages();
  // The parent folder does not exist; the write must fail without logging anything.
  EXPECT_FALSE(WriteChoices(folder / "missing" / kIniFileName, {0, "0"}));
  EXPECT_TRUE(TakeLoggedMessages().empty());
}

// One case of the Hosts section, with the base URLs and CA file the reader is expected to take
// from it.
struct HostsCase {
  const char* name;
  std::string hosts;  // lines of the section Hosts
  std::map<std::string_view, std::string> baseUrls;  // by carrier key; others keep the default
  std::string caFile;  // relative to the settings folder; empty: none
};

class HostSettingsRead : public ::testing::TestWithParam<HostsCase> {};

// The whole baseUrls map is compared, so an unusable value must leave its carrier out entirely
// rather than keep a wrong URL.
TEST_P(HostSettingsRead, OverridesOnlyWithUsableValues) {
  const HostsCase& c = GetParam();
  TempDir folder;
  WriteBytes(folder / kIniFileName, "[Config]\nSelShop=0\n[Hosts]\n" + c.hosts);
  const HostSettings settings = ReadHostSettings(folder / kIniFileName);
  EXPECT_EQ(settings.baseUrls, c.baseUrls);
  if (c.caFile.empty()) {
    EXPECT_TRUE(settings.caFile.empty());
  } else {
    // For the absolute case, path's operator/ with an absolute right side yields that path, so the
    // same check covers both.
    EXPECT_EQ(settings.caFile, folder / c.caFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostSettingsRead,
    ::testing::Values(
        HostsCase{"None", "", {}, ""},
        HostsCase{"AllThree",
                  "Docomo=http://127.0.0.1:1\nAu=https://localhost:2/\nSoftBank=http://sb.test\n",
                  {{"docomo", "http://127.0.0.1:1"},
                   {"au", "https://localhost:2"},
                   {"softbank", "http://sb.test"}},
                  ""},
        HostsCase{"BadValuesIgnored",
                  "Docomo=ftp://127.0.0.1\nAu=http://127.0.0.1/path\nSoftBank=127.0.0.1:80\n",
                  {}, ""},
        HostsCase{"BadPortIgnored", "Au=http://127.0.0.1:99999\n", {}, ""},
        HostsCase{"RelativeCaFile", "CaFile=certs/ca.pem\n", {}, "certs/ca.pem"},
        HostsCase{"AbsoluteCaFile", "CaFile=/etc/corvane/ca.pem\n", {},
                  "/etc/corvane/ca.pem"},
        HostsCase{"QuotedValues", "Au=\"http://127.0.0.1:2\"\nCaFile=\"certs/ca.pem\"\n",
                  {{"au", "http://127.0.0.1:2"}}, "certs/ca.pem"},
        HostsCase{"SingleQuotedValues", "SoftBank='http://127.0.0.1:2'\nCaFile='certs/ca.pem'\n",
                  {{"softbank", "http://127.0.0.1:2"}}, "certs/ca.pem"},
        HostsCase{"MalformedLinesAround", "=x\n\x00\xFF\nno equals\nAu=http://127.0.0.1:3\n=\n"s,
                  {{"au", "http://127.0.0.1:3"}}, ""}),
    [](const ::testing::TestParamInfo<HostsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::app::testing

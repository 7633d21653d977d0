// The workbook writer on every system: sheet names, paths in any characters (on Windows
// libxlsxwriter opens files by ANSI names), replacing a file and failing cleanly. What
// the workbook holds is read back by LibreOffice Calc and openpyxl in run/readers.
#include "run/workbook_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "common/file_path.h"
#include "support/shops_carrier.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::ReadBytes;
using testing::FilesIn;
using testing::TempDir;
using testing::WriteBytes;

const Collector& kCollector = testing::kShopsCarrier;

NextShop Shops(std::vector<ShopFields> shops) { return testing::ShopsGiven(std::move(shops)); }

const std::vector<ShopFields> kTwoShops = {{"0100001", "札幌店", "43.0686", "141.3508"},
                                           {"0100002", "=1+1", "", ""}};

std::string Repeat(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// An Office Open XML file is a zip archive.
constexpr std::string_view kZipSignature = "PK\x03\x04";

TEST(WorksheetName, ExcelsRulesForSheetNamesAreKept) {
  const struct {
    std::string name;
    std::string sheet;
  } cases[] = {
      {"ドコモショップ", "ドコモショップ"},
      {"a:b\\c/d?e*f[g]h", "a_b_c_d_e_f_g_h"},
      {"tab\there", "tab_here"},
      {"'quoted'", "quoted"},
      {"it's", "it's"},
      {"''", "Sheet1"},
      {"", "Sheet1"},
      {"History", "History_"},
      {"HISTORY", "HISTORY_"},
      {"Historyx", "Historyx"},
      {Repeat("a", 40), Repeat("a", 31)},
      {Repeat("あ", 40), Repeat("あ", 31)},
      // 31 UTF-16 code units: a character beyond U+FFFF takes two and is never cut apart.
      {Repeat("𠮷", 16), Repeat("𠮷", 15)},
      {"a" + Repeat("𠮷", 16), "a" + Repeat("𠮷", 15)},
      // An apostrophe that the cut leaves at the end goes too.
      {std::string(30, 'a') + "'b", std::string(30, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(WorksheetName(c.name), c.sheet) << c.name;
}

// Japanese names, and characters that code page 932 lacks (é, 𠮷, 😀), in the file's
// name and its folder's: the workbook is where it was asked for and nothing else is left.
TEST(WriteWorkbook, APathInAnyCharactersIsWrittenAndNothingIsLeftBeside) {
  const char* folders[] = {"携帯ショップ", "é𠮷"};
  const char* names[] = {"店舗.xlsx", "𠮷é😀.xlsx", "plain.xlsx"};
  for (const char* folderName : folders) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(folderName) + "/" + name);
      TempDir root;
      const std::filesystem::path folder = root.Path() / PathFromUtf8(folderName);
      std::filesystem::create_directory(folder);
      const std::filesystem::path file = folder / PathFromUtf8(name);
      std::string error;
      ASSERT_TRUE(WriteWorkbook(file, kCollector, Shops(kTwoShops), error)) << error;
      EXPECT_EQ(error, "");
      EXPECT_EQ(ReadBytes(file).substr(0, 4), kZipSignature);
      EXPECT_EQ(FilesIn(folder), std::vector<std::string>{name});
    }
  }
}

TEST(WriteWorkbook, AnExistingFileIsReplaced) {
  TempDir folder;
  const auto file = folder / "shops.xlsx";
  WriteBytes(file, std::string(100000, 'x'));
  std::string error;
  ASSERT_TRUE(WriteWorkbook(file, kCollector, Shops(kTwoShops), error)) << error;
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.substr(0, 4), kZipSignature);
  EXPECT_EQ(bytes.find("xxxxxxxx"), std::string::npos);
}

// A workbook that cannot be written says why, leaves no file, and never removes a folder.
TEST(WriteWorkbook, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  TempDir folder;
  std::string error;
  EXPECT_FALSE(WriteWorkbook(folder / "missing" / "shops.xlsx", kCollector, Shops(kTwoShops),
                             error));
  EXPECT_NE(error.find("workbook"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{});

  const auto taken = folder / "taken.xlsx";
  std::filesystem::create_directory(taken);
  error.clear();
  EXPECT_FALSE(WriteWorkbook(taken, kCollector, Shops(kTwoShops), error));
  EXPECT_NE(error, "");
  EXPECT_TRUE(std::filesystem::is_directory(taken));
}

}  // namespace
}  // namespace corvane

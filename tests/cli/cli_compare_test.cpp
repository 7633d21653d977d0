// corvane-cli compare on files made here: a GeoPackage as its writer makes it against
// the CSV file of the same shops, the one line of trouble for a workbook and for a
// GeoPackage that Corvane did not write, a report file that is one of the files compared
// and one that cannot be written.
#include "cli/cli_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "carriers/carriers.h"
#include "run/csv_lines.h"
#include "run/geopackage_file.h"
#include "support/test_support.h"

namespace corvane::cli {
namespace {

using corvane::testing::FilesIn;
using corvane::testing::ReadBytes;
using corvane::testing::Sj;
using corvane::testing::TempDir;
using corvane::testing::WriteBytes;

struct Compared {
  int status = 0;
  std::string out;
  std::string err;
};

Compared Compare(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCompare(arguments, out, err);
  return {status, out.str(), err.str()};
}

// Two au shops in UTF-8, the second without a map point.
std::vector<ShopFields> AuShops() {
  const auto columns = FindCarrier("au")->collector.columns;
  std::vector<ShopFields> shops(2, ShopFields(columns.size()));
  shops[0][0] = "1300001";
  shops[0][1] = "auショップ新宿";
  shops[1][0] = "1300002";
  shops[1][1] = "auショップ \"渋谷\"";
  return shops;
}

void WriteAuGeoPackage(const std::filesystem::path& file, const std::vector<ShopFields>& shops) {
  std::size_t given = 0;
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(
      file, FindCarrier("au")->collector, "au",
      [&]() -> std::optional<ShopFields> {
        if (given == shops.size()) return std::nullopt;
        return shops[given++];
      },
      error))
      << error;
}

// The Shift-JIS CSV file of the same shops.
void WriteAuCsv(const std::filesystem::path& file, const std::vector<ShopFields>& shops) {
  std::string bytes = HeaderLine(FindCarrier("au")->collector.columns) + "\r\n";
  for (const ShopFields& shop : shops) {
    Row row;
    for (const std::string& field : shop) row.push_back(Sj(field));
    bytes += FormatRow(row);
  }
  WriteBytes(file, bytes);
}

TEST(CompareCommand, AGeoPackageIsComparedWithTheOtherFormats) {
  TempDir folder;
  std::vector<ShopFields> shops = AuShops();
  WriteAuCsv(folder / "old.csv", shops);
  WriteAuGeoPackage(folder / "same.gpkg", shops);
  shops[1][1] = "auショップ渋谷";
  WriteAuGeoPackage(folder / "new.gpkg", shops);
  const std::string old = (folder / "old.csv").string();

  const Compared same = Compare({old, (folder / "same.gpkg").string()});
  EXPECT_EQ(same.status, kCompareSame) << same.err;
  EXPECT_EQ(same.out, "0 added, 0 removed, 0 changed, 2 unchanged\n");

  const Compared changed = Compare({(folder / "new.gpkg").string(), old});
  EXPECT_EQ(changed.status, kCompareDifferent) << changed.err;
  EXPECT_NE(changed.out.find("ショップ名: \"auショップ渋谷\" → \"auショップ \\\"渋谷\\\"\""),
            std::string::npos)
      << changed.out;
  EXPECT_TRUE(changed.out.ends_with("0 added, 0 removed, 1 changed, 1 unchanged\n")) << changed.out;
}

TEST(CompareCommand, AWorkbookOrAnotherDatabaseIsTroubleOnOneLine) {
  TempDir folder;
  WriteAuCsv(folder / "shops.csv", AuShops());
  WriteBytes(folder / "shops.xlsx", std::string("PK\x03\x04\x14\x00\x06\x00", 8));
  WriteBytes(folder / "other.gpkg", std::string("SQLite format 3\0", 16));
  const std::string csv = (folder / "shops.csv").string();
  const std::string workbook = (folder / "shops.xlsx").string();
  const std::string other = (folder / "other.gpkg").string();
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{workbook, csv},
       workbook + ": compare does not read workbooks: compare the CSV, GeoJSON or GeoPackage "
                  "of the same run"},
      {{csv, workbook},
       workbook + ": compare does not read workbooks: compare the CSV, GeoJSON or GeoPackage "
                  "of the same run"},
      {{csv, other},
       other + " is not a shop file written by Corvane: it is not a readable SQLite database "
               "(file is not a database)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Compared result = Compare(c.arguments);
    EXPECT_EQ(result.status, kCompareTrouble);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "corvane-cli: " + c.error + "\n");
  }
}

// An au CSV file and a GeoPackage of the same shops but for one changed name, in a
// folder of their own.
struct ChangedFiles {
  ChangedFiles() {
    std::vector<ShopFields> shops = AuShops();
    WriteAuCsv(old, shops);
    shops[1][1] = "auショップ渋谷";
    WriteAuGeoPackage(newer, shops);
  }
  TempDir folder;
  const std::string old = (folder / "old.csv").string();
  const std::string newer = (folder / "new.gpkg").string();
};

// A report file that is OLD or NEW, by its name, by the name --output makes of another
// (".gpkg" becomes ".csv") or through a link, is refused before anything is written:
// both files keep their shops.
TEST(CompareCommand, TheReportNeverOverwritesAFileItCompares) {
  const ChangedFiles changed;
  const TempDir& folder = changed.folder;
  const std::string& old = changed.old;
  const std::string& newer = changed.newer;
  const std::string oldBytes = ReadBytes(old);
  const std::string newBytes = ReadBytes(newer);
  struct Case {
    std::string output;  // as given to --output
    std::string report;  // the file that names
    std::string input;   // the file compared that it is
  };
  std::vector<Case> cases = {
      {old, old, old},
      {(folder / "old.gpkg").string(), old, old},
  };
#ifndef _WIN32
  std::filesystem::create_symlink("old.csv", folder / "linked.csv");
  std::filesystem::create_symlink("new.gpkg", folder / "linked.gpkg");
  std::filesystem::create_hard_link(old, folder / "hard.csv");
  const std::string linked = (folder / "linked").string();
  cases.push_back({linked, linked + ".csv", old});
  cases.push_back({linked + ".gpkg", linked + ".gpkg", newer});  // a link keeps its name
  cases.push_back({(folder / "hard.csv").string(), (folder / "hard.csv").string(), old});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Compared result = Compare({old, newer, "--output", c.output});
    EXPECT_EQ(result.status, kCompareTrouble);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "corvane-cli: the report file " + c.report + " is " + c.input +
                              ", which is compared: name another file for --output\n");
    EXPECT_EQ(ReadBytes(old), oldBytes);
    EXPECT_EQ(ReadBytes(newer), newBytes);
  }
}

// A report file that cannot be replaced keeps its bytes, and the line of trouble names
// the file beside it that holds the report; where no file could be written it says so.
TEST(CompareCommand, AReportNotWrittenWhereAskedSaysWhereItIs) {
  const ChangedFiles changed;
  const TempDir& folder = changed.folder;
  const std::string& old = changed.old;
  const std::string& newer = changed.newer;

  const std::string readOnly = (folder / "report.csv").string();
  WriteBytes(readOnly, "an older report");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
  const Compared kept = Compare({old, newer, "--output", readOnly});
  EXPECT_EQ(kept.status, kCompareTrouble);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(ReadBytes(readOnly), "an older report");
  const std::vector<std::string> files = FilesIn(folder.Path());
  const auto keptName = std::find_if(files.begin(), files.end(), [](const std::string& name) {
    return name.starts_with("report.new-") && name.ends_with(".csv");
  });
  ASSERT_NE(keptName, files.end()) << kept.err;
  const std::string keptFile = (folder / *keptName).string();
  EXPECT_EQ(kept.err, "corvane-cli: could not replace " + readOnly +
                          " (the file is read-only); the report was kept as " + keptFile + "\n");
  EXPECT_TRUE(ReadBytes(keptFile).starts_with("\xEF\xBB\xBF\"change\",\"shop ID\""));
  // Windows removes no read-only file.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);

  const std::string nowhere = (folder / "missing" / "report.csv").string();
  const Compared notWritten = Compare({old, newer, "--output", nowhere});
  EXPECT_EQ(notWritten.status, kCompareTrouble);
  EXPECT_EQ(notWritten.err, "corvane-cli: the report could not be written: " + nowhere +
                                " (the file could not be created)\n");
}

}  // namespace
}  // namespace corvane::cli

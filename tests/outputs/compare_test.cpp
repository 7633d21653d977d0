// corvane-cli compare over two runs of the sample service, one of its first edition and
// one of its later edition (--changed): in each prefecture shop 2 closed, shop 1 moved
// and shop 4 opened, and the report says exactly that, whatever the formats of the two
// files. Trouble is exit status 2 with one line that says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "carriers/carriers.h"
#include "outputs/outputs_support.h"
#include "run/csv_lines.h"
#include "sample_server/sample_carrier.h"
#include "support/other_readers.h"

namespace corvane::outputs {
namespace {

using Ids = std::set<std::string>;

// The id of shop `number` of a prefecture as the carrier's file holds it.
std::string IdOf(std::string_view carrier, int prefecture, int number) {
  char id[32];
  std::snprintf(id, sizeof id, "%02d%05d", prefecture, number);
  return sample::FindSampleCarrier(carrier)->serviceShopId(id);
}

Ids ShopsNumbered(std::string_view carrier, int number) {
  return {IdOf(carrier, 13, number), IdOf(carrier, 27, number)};
}

// The ids of the report's lines of one kind ("added", "removed", "changed").
Ids IdsOf(const std::string& report, const std::string& kind) {
  Ids ids;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    std::string id;
    if (words >> first >> id && first == kind) ids.insert(id);
  }
  return ids;
}

std::string LastLine(const std::string& text) {
  const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
  return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

// The position and address columns, which alone change when a shop moves.
std::set<std::string> MovedColumns(const Collector& collector) {
  const MapPosition& position = *collector.roles.position;
  return {std::string(collector.columns[position.latitude].name),
          std::string(collector.columns[position.longitude].name), "住所", "郵便番号"};
}

TEST(CompareCommand, ReportsExactlyTheShopsTheSampleServiceChanged) {
  const std::pair<const char*, const char*> formats[] = {
      {"csv", "csv"}, {"csv", "geojson"}, {"geojson", "csv-utf8"}};
  TempDir folder;
  // The file of a carrier's run of one edition in one format.
  const auto file = [&folder](std::string_view carrier, std::string_view edition,
                              std::string_view format) {
    return folder / (std::string(carrier) + "-" + std::string(edition) + "-" + std::string(format) +
                     (format == "geojson" ? ".geojson" : ".csv"));
  };
  int port = 0;
  {
    SampleService first;
    port = first.Port();
    for (const Carrier& carrier : Carriers()) {
      for (const auto& [oldFormat, newFormat] : formats) {
        ASSERT_EQ(Collect(carrier.key, first.BaseUrl(), file(carrier.key, "old", oldFormat), oldFormat).status, 0);
      }
    }
  }
  SampleService later(sample::Edition::Later, port);
  for (const Carrier& carrier : Carriers()) {
    for (const auto& [oldFormat, newFormat] : formats) {
      ASSERT_EQ(Collect(carrier.key, later.BaseUrl(), file(carrier.key, "new", newFormat), newFormat).status, 0);
    }
  }

  for (const Carrier& carrier : Carriers()) {
    for (const auto& [oldFormat, newFormat] : formats) {
      SCOPED_TRACE(std::string(carrier.key) + ": " + oldFormat + " against " + newFormat);
      const std::string oldFile = file(carrier.key, "old", oldFormat).string();
      const std::string newFile = file(carrier.key, "new", newFormat).string();

      const CliResult report = RunCli({"compare", oldFile, newFile});
      EXPECT_EQ(report.status, 1) << report.err;
      EXPECT_EQ(report.err, "");
      EXPECT_EQ(IdsOf(report.out, "added"), ShopsNumbered(carrier.key, 4)) << report.out;
      EXPECT_EQ(IdsOf(report.out, "removed"), ShopsNumbered(carrier.key, 2)) << report.out;
      EXPECT_EQ(IdsOf(report.out, "changed"), ShopsNumbered(carrier.key, 1)) << report.out;
      EXPECT_EQ(LastLine(report.out), "2 added, 2 removed, 2 changed, 2 unchanged");

      // The same as a CSV file in the encoding of the newer file's format.
      const auto reportFile = folder / "report.csv";
      const CliResult written = RunCli({"compare", oldFile, newFile, "--output", (folder / "report").string()});
      EXPECT_EQ(written.status, 1) << written.err;
      EXPECT_EQ(written.out, "2 added, 2 removed, 2 changed, 2 unchanged\n");
      const std::string encoding = std::string(newFormat) == "csv" ? "cp932" : "utf-8-sig";
      std::string error;
      const auto rows = testing::ReadWithPythonCsv(reportFile, encoding, error);
      ASSERT_TRUE(rows) << error;
      ASSERT_FALSE(rows->empty());
      EXPECT_EQ(rows->front(),
                (std::vector<std::string>{"change", "shop ID", "shop name", "column", "old", "new"}));
      std::map<std::string, Ids> idsByKind;
      std::map<std::string, std::set<std::string>> changedColumns;
      for (std::size_t i = 1; i < rows->size(); ++i) {
        const auto& row = (*rows)[i];
        ASSERT_EQ(row.size(), 7u);
        idsByKind[row[0]].insert(row[1]);
        if (row[0] == "changed") {
          changedColumns[row[1]].insert(row[3]);
          EXPECT_NE(row[4], row[5]);
        }
      }
      EXPECT_EQ(idsByKind["added"], ShopsNumbered(carrier.key, 4));
      EXPECT_EQ(idsByKind["removed"], ShopsNumbered(carrier.key, 2));
      EXPECT_EQ(idsByKind["changed"], ShopsNumbered(carrier.key, 1));
      const std::set<std::string> moved = MovedColumns(carrier.collector);
      for (const auto& [id, columns] : changedColumns) {
        SCOPED_TRACE(id);
        for (const std::string& column : columns) EXPECT_TRUE(moved.contains(column)) << column;
        EXPECT_TRUE(columns.contains("住所"));
        EXPECT_TRUE(columns.contains(std::string(
            carrier.collector.columns[carrier.collector.roles.position->latitude].name)));
      }
    }
  }
}

// One run's shops in the code page 932 file and in the GeoJSON file are the same shops.
TEST(CompareCommand, TheSameShopsInAnyTwoFormatsAreTheSame) {
  SampleService service;
  TempDir folder;
  ASSERT_EQ(Collect("softbank", service.BaseUrl(), folder / "shops", "csv").status, 0);
  ASSERT_EQ(Collect("softbank", service.BaseUrl(), folder / "shops", "geojson").status, 0);
  for (const auto& [older, newer] : {std::pair{"shops.csv", "shops.geojson"},
                                     std::pair{"shops.geojson", "shops.csv"},
                                     std::pair{"shops.csv", "shops.csv"}}) {
    SCOPED_TRACE(std::string(older) + " against " + newer);
    const CliResult report = RunCli({"compare", (folder / older).string(), (folder / newer).string()});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, "0 added, 0 removed, 0 changed, 6 unchanged\n");
  }
}

// Names and companies with characters that code page 932 has no form for or gives a
// look-alike's form (𠮷é😀¥〜−): the code page 932 file of a run holds the same shops as
// each UTF-8 file of it, either way round, and a later edition's changes are still told,
// no more.
TEST(CompareCommand, TheCodePage932FileHoldsTheSameShopsAsTheUtf8Files) {
  const std::pair<const char*, const char*> utf8Formats[] = {
      {"csv-utf8", "utf8.csv"}, {"geojson", "shops.geojson"}, {"gpkg", "shops.gpkg"}};
  TempDir folder;
  int port = 0;
  {
    SampleService first(sample::Edition::First, 0, true);
    port = first.Port();
    for (const Carrier& carrier : Carriers()) {
      SCOPED_TRACE(carrier.key);
      const auto files = folder / carrier.key;
      std::filesystem::create_directory(files);
      ASSERT_EQ(Collect(carrier.key, first.BaseUrl(), files / "shops.csv", "csv").status, 0);
      for (const auto& [format, name] : utf8Formats) {
        ASSERT_EQ(Collect(carrier.key, first.BaseUrl(), files / name, format).status, 0);
      }
    }
  }
  SampleService later(sample::Edition::Later, port, true);
  for (const Carrier& carrier : Carriers()) {
    const auto files = folder / carrier.key;
    const std::string csv = (files / "shops.csv").string();
    for (const auto& [format, name] : utf8Formats) {
      const std::string utf8 = (files / name).string();
      for (const auto& [older, newer] : {std::pair{csv, utf8}, std::pair{utf8, csv}}) {
        SCOPED_TRACE(older + " against " + newer);
        const CliResult report = RunCli({"compare", older, newer});
        EXPECT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.out, "0 added, 0 removed, 0 changed, 6 unchanged\n");
      }
    }

    SCOPED_TRACE(std::string(carrier.key) + ": against the later edition");
    const auto laterFile = files / "later.gpkg";
    ASSERT_EQ(Collect(carrier.key, later.BaseUrl(), laterFile, "gpkg").status, 0);
    const CliResult report = RunCli({"compare", csv, laterFile.string()});
    EXPECT_EQ(report.status, 1) << report.err;
    EXPECT_EQ(IdsOf(report.out, "added"), ShopsNumbered(carrier.key, 4)) << report.out;
    EXPECT_EQ(IdsOf(report.out, "removed"), ShopsNumbered(carrier.key, 2)) << report.out;
    EXPECT_EQ(IdsOf(report.out, "changed"), ShopsNumbered(carrier.key, 1)) << report.out;
    EXPECT_EQ(LastLine(report.out), "2 added, 2 removed, 2 changed, 2 unchanged");
    // The moved shops' names, the same in both, are no change.
    const std::string_view name = carrier.collector.columns[carrier.collector.roles.name].name;
    EXPECT_EQ(report.out.find("    " + std::string(name) + ":"), std::string::npos)
        << report.out;
  }
}

// A shop's line twice in a file is a shop too many, and its id is reported.
TEST(CompareCommand, AShopIdTwiceIsReportedNotMerged) {
  SampleService service;
  TempDir folder;
  ASSERT_EQ(Collect("docomo", service.BaseUrl(), folder / "old", "csv").status, 0);
  const std::string old = ReadBytes(folder / "old.csv");
  const std::size_t firstShop = old.find("\r\n") + 2;
  const std::string line = old.substr(firstShop, old.find("\r\n", firstShop) + 2 - firstShop);
  testing::WriteBytes(folder / "new.csv", old + line);

  const CliResult report = RunCli({"compare", (folder / "old.csv").string(), (folder / "new.csv").string()});
  EXPECT_EQ(report.status, 1) << report.err;
  EXPECT_EQ(IdsOf(report.out, "added"), Ids{"130000100"}) << report.out;
  EXPECT_EQ(IdsOf(report.out, "duplicate"), Ids{"130000100"}) << report.out;
  EXPECT_NE(report.out.find("(1 in the older file, 2 in the newer)"), std::string::npos) << report.out;
  EXPECT_EQ(LastLine(report.out), "1 added, 0 removed, 0 changed, 6 unchanged, 1 duplicate shop IDs");
}

TEST(CompareCommand, TroubleIsStatus2AndOneLineThatSaysWhy) {
  SampleService service;
  TempDir folder;
  ASSERT_EQ(Collect("docomo", service.BaseUrl(), folder / "docomo", "csv").status, 0);
  ASSERT_EQ(Collect("au", service.BaseUrl(), folder / "au", "geojson").status, 0);
  const std::string docomo = (folder / "docomo.csv").string();
  const std::string au = (folder / "au.geojson").string();
  const std::string missing = (folder / "missing.csv").string();
  const std::string notes = (folder / "notes.txt").string();
  testing::WriteBytes(notes, "shopping list\r\n");
  const std::string cut = (folder / "cut.geojson").string();
  testing::WriteBytes(cut, ReadBytes(au).substr(0, 300));
  const std::string numbers = (folder / "numbers.geojson").string();
  testing::WriteBytes(numbers, R"({"type":"FeatureCollection","features":[1,2,3]})");

  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"compare", docomo, au},
       docomo + " holds docomo shops and " + au + " au shops; compare two files of one carrier"},
      {{"compare", missing, docomo}, "cannot read " + missing + ": No such file or directory"},
      {{"compare", docomo, notes},
       notes + " is not a shop file written by Corvane: its first line names no carrier's columns"},
      {{"compare", cut, au}, cut + " is not a shop file written by Corvane: it is not complete JSON"},
      {{"compare", au, numbers},
       numbers + " is not a shop file written by Corvane: Feature 1 is no Feature"},
      {{"compare", docomo}, "compare takes two files, OLD and NEW (see corvane-cli compare --help)"},
      {{"compare", docomo, docomo, "--colour"},
       "unknown option '--colour' (see corvane-cli compare --help)"},
      {{"compare", docomo, docomo, "--output"}, "--output needs a file name"},
      {{"compare", docomo, docomo, "--output", "reports/"},
       "--output needs a file name, not the folder 'reports/'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "corvane-cli: " + c.error + "\n");
  }
}

// Whether the programs are built with AddressSanitizer, which reserves far more address
// space than the limit below.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// corvane-cli with `arguments`, its address space limited to `mebibytes` by the shell
// that starts it.
CliResult RunCliWithin(std::size_t mebibytes, const std::vector<std::string>& arguments) {
  std::vector<std::string> shellArguments = {
      "-c", "ulimit -v " + std::to_string(mebibytes * 1024) + " && exec \"$0\" \"$@\"",
      CORVANE_CLI_PROGRAM};
  shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
  TempDir folder;
  testing::CliProcess process("/bin/sh", shellArguments, folder);
  CliResult result;
  result.status = process.Wait();
  result.out = process.Out();
  result.err = process.Err();
  return result;
}

// A file that is no shop file is refused at its first line that shows it, whatever
// follows, within 256 MiB of address space for files of 32 MiB (cut into records before
// the header was judged, they took about 100 bytes for each byte of the file). A file
// larger than the memory there is, is trouble like any other, never an exception out of
// the program.
TEST(CompareCommand, AFileIsReadWithinMemoryAFewTimesItsSize) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  constexpr std::size_t kLimit = 256;  // MiB
  constexpr std::size_t kSize = std::size_t{32} << 20;
  const std::string header = HeaderLine(FindCarrier("docomo")->collector.columns) + "\r\n";
  const struct {
    const char* name;
    std::string start;
    char filler;  // kSize of it after `start`
    std::string reason;
  } cases[] = {
      {"line feeds", "", '\n', "its first line names no carrier's columns"},
      {"a UTF-8 mark and line feeds", "\xEF\xBB\xBF", '\n', "its first line names no carrier's columns"},
      {"a header and line feeds", header, '\n', "line 2 has 1 fields where the header has 13"},
      {"a header and a line of commas", header, ',',
       "line 2 has " + std::to_string(kSize + 1) + " fields where the header has 13"},
  };
  TempDir folder;
  const std::string file = (folder / "large.csv").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteBytes(file, c.start + std::string(kSize, c.filler));
    const CliResult result = RunCliWithin(kLimit, {"compare", file, file});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "corvane-cli: " + file + " is not a shop file written by Corvane: " +
                              c.reason + "\n");
  }

  // 1 GiB of nothing, which takes no room on the disk.
  const std::string huge = (folder / "huge.csv").string();
  testing::WriteBytes(huge, "");
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 30);
  const CliResult result = RunCliWithin(kLimit, {"compare", huge, huge});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "corvane-cli: not enough memory to read " + huge + "\n");
}

}  // namespace
}  // namespace corvane::outputs

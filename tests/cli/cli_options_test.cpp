/*
 * Checks how ParseCommandLine turns argument strings into options, and the help text those options
 * are documented by. Each parse yields either options, with one request per carrier in runs plus
 * the quiet, help and version flags, or a one-line error. The tests cover usage errors, how
 * prefecture lists are read, the defaults, the file extension chosen by the format, each carrier's
 * own base-address option, and --output as one file or a folder. The help checks confirm that
 * every flag and exit status is listed and that no line is wider than 88 terminal columns.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "carriers/carriers.h"
#include "cli/cli_compare.h"
#include "common/file_path.h"
#include "run/output_format.h"

namespace corvane::cli {
namespace {

// Returns a valid au command line (prefecture 13, output x.csv) with `extra` appended, so each
// case that uses it differs from a valid run only by what it adds.
std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> arguments = {"--carrier", "au", "--prefectures", "13", "--output",
                                        "x.csv"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

// Each case must be refused with an error containing reasonContains. A lone "," gives one empty
// name and so "unknown prefecture ''", while an empty list gives "names no prefecture". A *-url
// flag for a carrier other than the run's is refused on either side of --carrier.
TEST(CliOptions, UsageErrorsGiveOneLineReasons) {
  const struct {
    std::vector<std::string> arguments;
    const char* reasonContains;
  } cases[] = {
      {{}, "--carrier is required"},
      {{"--carrier", "au", "--output", "x"}, "--prefectures is required"},
      {{"--carrier", "au", "--prefectures", "13"}, "--output is required"},
      {{"--carrier", "ntt", "--prefectures", "13", "--output", "x"}, "unknown carrier 'ntt'"},
      {{"--carrier", "au", "--prefectures", "13,48", "--output", "x"}, "unknown prefecture '48'"},
      {{"--carrier", "au", "--prefectures", "東京", "--output", "x"}, "unknown prefecture '東京'"},
      {{"--carrier", "au", "--prefectures", ",", "--output", "x"}, "unknown prefecture ''"},
      {{"--carrier", "au", "--prefectures", "", "--output", "x"}, "names no prefecture"},
      {{"--carrier", "au", "--prefectures", "13", "--output", ""}, "--output needs a file name"},
      {{"--carrier", "au", "--prefectures", "13", "--output", "."},
       "--output needs a file name, not the folder '.'"},
      {{"--carrier", "au", "--prefectures", "13", "--output", "out/"},
       "--output needs a file name, not the folder 'out/'"},
      {{"--carrier", "au", "--prefectures", "13", "--output", "out/.."}, "not the folder 'out/..'"},
      {With({"--pause-ms", "-1"}), "--pause-ms takes"},
      {With({"--pause-ms", "3s"}), "--pause-ms takes"},
      {With({"--retries", "11"}), "--retries takes a whole number from 0 to 10"},
      {With({"--retries", "-1"}), "--retries takes"},
      {With({"--au-url", "ftp://127.0.0.1"}), "--au-url takes scheme://host[:port]"},
      {With({"--docomo-url", "http://"}), "--docomo-url takes"},
      {With({"--softbank-url", "http://h:99999"}), "--softbank-url takes"},
      {With({"--au-url", "http://h/path?x"}), "--au-url takes"},
      {With({"--au-url", "http://user@h"}), "--au-url takes"},
      {With({"--fast"}), "unknown option '--fast'"},
      {With({"--pause-ms"}), "--pause-ms needs a value"},
      {With({"--format", "kml"}), "unknown format 'kml' (csv, csv-utf8, geojson, xlsx or gpkg)"},
      {With({"--format="}), "unknown format ''"},
      {With({"--format"}), "--format needs a value"},
      {With({"--ca-file", "no-such-ca.pem"}), "cannot read the --ca-file no-such-ca.pem: "},
      {With({"--ca-file", "."}), "cannot read the --ca-file .: it is a folder"},
      {With({"--docomo-url", "http://127.0.0.1:1"}),
       "--docomo-url is for --carrier docomo, but this run is --carrier au"},
      {{"--au-url", "http://127.0.0.1:2", "--carrier", "docomo", "--prefectures", "13", "--output",
        "x"},
       "--au-url is for --carrier au, but this run is --carrier docomo"},
      {With({"--au-url", "http://127.0.0.1:2", "--softbank-url=http://127.0.0.1:3"}),
       "--softbank-url is for --carrier softbank, but this run is --carrier au"},
  };
  // Every case checks three things: no options come back, the reason is in the error, and the
  // error holds no newline, so it stays one line.
  for (const auto& c : cases) {
    const auto parsed = ParseCommandLine(c.arguments);
    EXPECT_FALSE(parsed.options.has_value()) << c.reasonContains;
    EXPECT_NE(parsed.error.find(c.reasonContains), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
}

// "27, 13,東京都 ,01" has spaces around names, 東京都 naming the same prefecture as 13, and "01" with a
// leading zero, yet the parse yields codes 1, 13 and 27. "SoftBank" selects the softbank
// collector.
TEST(CliOptions, PrefecturesFollowCodeOrderAndANameGivenTwiceCountsOnce) {
  const auto parsed = ParseCommandLine(
      {"--carrier", "SoftBank", "--prefectures", "27, 13,東京都 ,01", "--output=shops.txt",
       "--pause-ms=0", "--retries=0", "--softbank-url", "https://127.0.0.1:8443/", "--quiet"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const auto& request = parsed.options->runs.front();
  std::vector<int> codes;
  // ticked is indexed by code minus one, and this loop walks codes upward, so the result is in
  // code order whatever order the names were given in.
  for (int code = 1; code <= kPrefectureCount; ++code) {
    if (request.ticked[code - 1]) codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<int>{1, 13, 27}));
  EXPECT_EQ(request.collector, &FindCarrier("softbank")->collector);
  // ".txt" is not the CSV extension, so ".csv" is appended rather than put in its place.
  EXPECT_EQ(request.outputFile, "shops.txt.csv");
  EXPECT_EQ(request.pause.count(), 0);
  EXPECT_EQ(request.retries, 0);
  // The trailing slash of the given base address is dropped.
  EXPECT_EQ(request.baseUrl, "https://127.0.0.1:8443");
  EXPECT_TRUE(parsed.options->quiet);
}

// With no --pause-ms, --retries or *-url, the request gets a 300 ms pause, 2 retries and docomo's
// own site. "all" ticks every prefecture.
TEST(CliOptions, AllTicksEveryPrefectureAndDefaultsAreTheWindows) {
  const auto parsed =
      ParseCommandLine({"--carrier", "docomo", "--prefectures", "all", "--output", "a.CSV"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const auto& request = parsed.options->runs.front();
  EXPECT_EQ(std::count(request.ticked.begin(), request.ticked.end(), true), kPrefectureCount);
  // "a.CSV" is kept as it is: the CSV extension is recognised whatever its case.
  EXPECT_EQ(request.outputFile, "a.CSV");
  EXPECT_EQ(request.pause.count(), 300);
  EXPECT_EQ(request.retries, 2);
  EXPECT_EQ(request.collector, &FindCarrier("docomo")->collector);
  EXPECT_EQ(request.baseUrl, "https://shop.smt.docomo.ne.jp");
  EXPECT_FALSE(parsed.options->quiet);
}

// The format decides the extension wherever --format stands, and a GeoJSON file names
// the carrier.
TEST(CliOptions, TheFormatDecidesTheFilesExtension) {
  // An extension that belongs to another format is replaced (shops.csv to shops.geojson), an
  // unknown one is kept with the right one appended (shops.txt.gpkg), and a matching one in
  // another case is kept (map.GEOJSON). The format name is also read without regard to case, and
  // csv-utf8 shares the .csv extension.
  const struct {
    std::vector<std::string> arguments;
    OutputFormat format;
    const char* file;
  } cases[] = {
      {{"--output", "shops"}, OutputFormat::Csv, "shops.csv"},
      {{"--output", "shops", "--format", "csv-utf8"}, OutputFormat::CsvUtf8, "shops.csv"},
      {{"--format=GeoJSON", "--output", "shops"}, OutputFormat::GeoJson, "shops.geojson"},
      {{"--output", "shops.csv", "--format", "geojson"}, OutputFormat::GeoJson, "shops.geojson"},
      {{"--output", "shops.geojson", "--format", "xlsx"}, OutputFormat::Workbook, "shops.xlsx"},
      {{"--output", "shops.txt", "--format", "gpkg"}, OutputFormat::GeoPackage, "shops.txt.gpkg"},
      {{"--output", "map.GEOJSON", "--format", "geojson"}, OutputFormat::GeoJson, "map.GEOJSON"},
  };
  for (const auto& c : cases) {
    // Every case runs softbank for prefecture 13, so only the --output and --format arguments
    // vary.
    std::vector<std::string> arguments = {"--carrier", "softbank", "--prefectures", "13"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto parsed = ParseCommandLine(arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->runs.front().format, c.format) << c.file;
    EXPECT_EQ(parsed.options->runs.front().outputFile, c.file);
    EXPECT_EQ(parsed.options->runs.front().carrierKey, "softbank");
  }
}

// The chosen carrier's base address is used, its own site's without one; another
// carrier's is a usage error (above).
TEST(CliOptions, EachCarrierHasItsOwnBaseAddressOption) {
  // au's base address has its trailing slash dropped, as docomo's does above.
  const auto parsed = ParseCommandLine(With({"--au-url=http://127.0.0.1:2/"}));
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->runs.front().baseUrl, "http://127.0.0.1:2");
  // Without --au-url, au's own site is used.
  EXPECT_EQ(ParseCommandLine(With({})).options->runs.front().baseUrl, "https://www.au.com");
}

// One carrier's --output is a file, in the format's extension; that of several carriers
// is the folder of their files, which may end in a separator.
TEST(CliOptions, OutputNamesOneFileOrTheFolderOfSeveral) {
  // With one carrier, "out/shops" is a file name, and it gets the .geojson extension.
  const auto one = ParseCommandLine(
      {"--carrier", "au", "--prefectures", "13", "--output", "out/shops", "--format", "geojson"});
  ASSERT_TRUE(one.options) << one.error;
  EXPECT_EQ(one.options->runs.front().outputFile, std::filesystem::path("out/shops.geojson"));

  // Runs follow the order of the carrier list, so runs.at(1) is au. Its file is the offered CSV
  // name for its shop name, placed under the folder "out/".
  const auto several =
      ParseCommandLine({"--carrier", "docomo,au", "--prefectures", "13", "--output", "out/"});
  ASSERT_TRUE(several.options) << several.error;
  EXPECT_EQ(several.options->runs.at(1).outputFile,
            std::filesystem::path("out/") / PathFromUtf8(OfferedFileName("auショップ", OutputFormat::Csv)));
}

// The format names are searched with a trailing space so that "csv" cannot match inside
// "csv-utf8". Each exit status must start an indented line of its own.
TEST(CliOptions, HelpDocumentsEveryFlagAndExitStatus) {
  for (const char* word : {"--carrier", "--prefectures", "--output", "--format csv ",
                           "--format csv-utf8 ", "--format geojson ", "compare OLD NEW",
                           "--pause-ms", "--retries", "--docomo-url",
                           "--au-url", "--softbank-url", "--quiet", "--help", "--version",
                           "--ca-file", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ",
                           "\n  5 ", "\n  6 ", "\n  130 "}) {
    EXPECT_NE(UsageText().find(word), std::string::npos) << word;
  }
  // --help alone parses without the usage errors for the missing required options. --version does
  // the same beside --carrier.
  EXPECT_TRUE(ParseCommandLine({"--help"}).options->help);
  EXPECT_TRUE(ParseCommandLine({"--carrier", "au", "--version"}).options->version);
}

// Exit status 130 is told in the words of the system the program runs on: the signals
// of Linux, the console's keys and its closing on Windows, where no signal can be sent
// by name.
TEST(CliOptions, HelpTellsHowThisSystemInterruptsARun) {
#ifdef _WIN32
  // On Windows the help must not name any signal.
  const std::string interrupted =
      "\n  130  interrupted by Ctrl+C, Ctrl+Break or closing the console (the current shop\n"
      "       finishes; the file is closed and kept)\n";
  EXPECT_EQ(UsageText().find("SIG"), std::string::npos);
#else
  const std::string interrupted =
      "\n  130  interrupted by SIGINT or SIGTERM (the current shop finishes; the file is\n"
      "       closed and kept)\n";
#endif
  // The 130 entry must be the last text of the help.
  EXPECT_TRUE(UsageText().ends_with(interrupted)) << UsageText();
}

// The columns a line of the help takes on a terminal: the help's only characters
// outside ASCII are Japanese ones, each three bytes in UTF-8 and two columns wide.
std::size_t Columns(std::string_view line) {
  // ASCII bytes count one column each. Lead bytes of 0xE0 or above count two, and every other byte
  // counts nothing, so a three-byte character counts only once. For example, 東京 is six bytes with
  // two such lead bytes, giving 4 columns.
  std::size_t columns = 0;
  for (const char byte : line) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) columns += 1;
    if (code >= 0xE0) columns += 2;
  }
  return columns;
}

// Every line of both helps fits in 88 columns, among them the synopsis and the file
// names of a run of several carriers, which come from the list of carriers.
TEST(CliOptions, HelpLinesFitTheHelpsWidth) {
  // Both the main help and the compare help are checked, line by line.
  for (const std::string& help : {UsageText(), CompareUsageText()}) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(Columns(line), 88u) << line;
    }
  }
  // Each carrier's offered CSV file name must appear in the help after a space and at the end of a
  // line, so adding a carrier whose name would overflow the width fails here.
  for (const Carrier& carrier : Carriers()) {
    const std::string fileName = OfferedFileName(carrier.collector.shopName, OutputFormat::Csv);
    EXPECT_NE(UsageText().find(" " + fileName + "\n"), std::string::npos) << fileName;
  }
}

}  // namespace
}  // namespace corvane::cli

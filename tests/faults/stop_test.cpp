// A run stopped, interrupted or killed while a shop is being read: the shop whose page
// the stop kept from arriving is not written at all, the lines before it are kept, and
// until a run ends its file keeps the bytes it had (or does not exist) while the lines
// gather beside it.
#include <signal.h>

#include <map>

#include <gtest/gtest.h>

#include "carriers/carriers.h"
#include "common/file_path.h"
#include "faults/fault_support.h"
#include "run/output_format.h"
#include "run/replacing_file.h"
#include "support/other_readers.h"

namespace corvane::faults {
namespace {

using namespace corvane::testing;  // the misbehaviours

// The header and the first shop's line of the clean file.
std::string FirstShopOnly(const std::string& clean) {
  const auto records = Records(clean);
  return records.at(0) + "\r\n" + records.at(1) + "\r\n";
}

// Shop 2's page sends half of itself and then holds back the rest; the stop comes
// while it is held back. Limits beyond the bound leave it to the stop to end the run
// in time.
TEST(Stop, RequestedWhileAShopIsReadLeavesThatShopOut) {
  for (const Carrier& each : Carriers()) {
    const std::string_view carrier = each.key;
    SCOPED_TRACE(carrier);
    FaultyService service;
    const std::string clean = service.CleanCsv(carrier);
    service.Front().On(ShopTarget(carrier, 2), StallsMidBody(0.5));
    TempDir folder;
    auto options = Options(carrier, service.BaseUrl(), folder / "out.csv", {"--retries", "0"});
    const long beyondTheBound = kRunEndsWithin.count() + 10;
    options.runs.front().download.stallTimeoutSeconds = beyondTheBound;
    options.runs.front().download.totalTimeoutSeconds = beyondTheBound;

    BackgroundRun run(options);
    ASSERT_TRUE(service.Front().WaitFor(ShopTarget(carrier, 2), kRunEndsWithin));
    run.Interrupt();
    const Ended ended = run.Wait();
    EXPECT_EQ(ended.status, cli::kExitInterrupted) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{1, 0, 0, true})) << ended.err;
    EXPECT_EQ(ReadBytes(folder / "out.csv"), FirstShopOnly(clean));
    EXPECT_EQ(service.Front().Count(ShopTarget(carrier, 3)), 0);
  }
}

// au follows each shop's record, not its list, with the run's pause: a stop during the
// pause after shop 1's record has arrived keeps shop 1 and ends the pause.
TEST(Stop, RequestedAfterAShopsPageArrivedKeepsThatShop) {
  FaultyService service;
  const std::string clean = service.CleanCsv("au");
  TempDir folder;
  BackgroundRun run(Options("au", service.BaseUrl(), folder / "out.csv", {"--pause-ms", "60000"}));
  ASSERT_TRUE(service.Front().WaitForAnswer(ShopTarget("au", 1), kRunEndsWithin));
  run.Interrupt();
  const Ended ended = run.Wait();
  EXPECT_EQ(ended.status, cli::kExitInterrupted) << ended.err;
  EXPECT_EQ(ended.summary, (Summary{1, 0, 0, true})) << ended.err;
  EXPECT_EQ(ReadBytes(folder / "out.csv"), FirstShopOnly(clean));
  EXPECT_EQ(service.Front().Count(ShopTarget("au", 2)), 0);
}

TEST(Stop, SignalWhileAShopIsReadLeavesThatShopOut) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    FaultyService service;
    const std::string clean = service.CleanCsv("docomo");
    service.Front().On(ShopTarget("docomo", 2), StallsMidBody(0.5));
    TempDir folder;
    const auto output = folder / "out.csv";

    CliProcess run({"--carrier", "docomo", "--prefectures", "13", "--output", output.string(),
                    "--docomo-url", service.BaseUrl(), "--pause-ms", "0"},
                   folder);
    ASSERT_TRUE(service.Front().WaitFor(ShopTarget("docomo", 2), kRunEndsWithin));
    run.Signal(signal);
    EXPECT_EQ(run.Wait(), cli::kExitInterrupted) << run.Err();
    EXPECT_EQ(ReadBytes(output), FirstShopOnly(clean));
    EXPECT_NE(run.Err().find("1 lines written, 0 pages failed, 0 answers not read in full, "),
              std::string::npos)
        << run.Err();
    EXPECT_NE(run.Err().find(" (interrupted)\n"), std::string::npos) << run.Err();
  }
}

// One signal ends the run of every carrier collected side by side, each after the shop
// it is reading, and every file is kept.
TEST(Stop, ASignalEndsEveryCarriersRun) {
  FaultyService service;
  std::vector<std::string> arguments = {"--carrier", "all", "--prefectures", "13", "--pause-ms",
                                        "0"};
  std::map<std::string, std::string> clean;
  for (const Carrier& each : Carriers()) {
    const std::string carrier(each.key);
    clean[carrier] = service.CleanCsv(carrier);
    service.Front().On(ShopTarget(carrier, 2), StallsMidBody(0.5));
    arguments.insert(arguments.end(), {"--" + carrier + "-url", service.BaseUrl()});
  }
  TempDir folder;
  arguments.insert(arguments.end(), {"--output", (folder / "shops").string()});
  CliProcess run(arguments, folder);
  for (const auto& [carrier, csv] : clean) {
    ASSERT_TRUE(service.Front().WaitFor(ShopTarget(carrier, 2), kRunEndsWithin)) << carrier;
  }
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), cli::kExitInterrupted) << run.Err();
  for (const Carrier& each : Carriers()) {
    const std::string carrier(each.key);
    const std::string name = OfferedFileName(each.collector.shopName, OutputFormat::Csv);
    EXPECT_EQ(ReadBytes(folder / "shops" / PathFromUtf8(name)), FirstShopOnly(clean[carrier]))
        << carrier;
    EXPECT_NE(run.Err().find(carrier + ": 1 lines written, 0 pages failed, "), std::string::npos)
        << run.Err();
  }
  const std::string carriers = std::to_string(Carriers().size());
  EXPECT_NE(run.Err().find("all: " + carriers + " lines written, 0 pages failed, 0 answers not read "
                           "in full, "),
            std::string::npos)
      << run.Err();
  EXPECT_NE(run.Err().find(" " + carriers + " carriers (interrupted)\n"), std::string::npos)
      << run.Err();
}

// Every format of a run interrupted while shop 2 is read is a whole file of shop 1, as
// readers that are not Corvane's read it: the GeoJSON file as GDAL's ogrinfo, the UTF-8
// CSV file as Python's csv module.
TEST(Stop, EveryFormatIsAWholeFileAfterASignal) {
  for (const char* format : {"geojson", "csv-utf8"}) {
    SCOPED_TRACE(format);
    FaultyService service;
    service.Front().On(ShopTarget("docomo", 2), StallsMidBody(0.5));
    TempDir folder;
    CliProcess run({"--carrier", "docomo", "--prefectures", "13", "--output",
                    (folder / "out").string(), "--format", format, "--docomo-url",
                    service.BaseUrl(), "--pause-ms", "0"},
                   folder);
    ASSERT_TRUE(service.Front().WaitFor(ShopTarget("docomo", 2), kRunEndsWithin));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), cli::kExitInterrupted) << run.Err();
    if (std::string_view(format) == "geojson") {
      const testing::OgrLayer layer = testing::ReadWithOgrInfo(folder / "out.geojson");
      ASSERT_EQ(layer.status, 0) << layer.output;
      EXPECT_EQ(layer.featureCount, 1) << layer.output;
      ASSERT_EQ(layer.features.size(), 1u) << layer.output;
      EXPECT_EQ(layer.features[0].fields.at("ショップID"), "130000100");
      EXPECT_TRUE(layer.features[0].geometry.starts_with("POINT (")) << layer.output;
    } else {
      std::string error;
      const auto records = testing::ReadWithPythonCsv(folder / "out.csv", "utf-8-sig", error);
      ASSERT_TRUE(records) << error;
      ASSERT_EQ(records->size(), 2u);
      EXPECT_EQ(records->at(0).at(0), "ショップID");
      EXPECT_EQ(records->at(1).at(0), "130000100");
    }
  }
}

// A reader who opens the file while the run is held up on shop 2 finds what was there
// before; a kill at that moment leaves it so, and the next run puts its own file in its
// place and no part file behind.
TEST(Stop, TheFileKeepsItsBytesDuringARunAndWhenTheProcessIsKilled) {
  for (bool fileExists : {true, false}) {
    SCOPED_TRACE(fileExists ? "a file there" : "no file");
    FaultyService service;
    const std::string clean = service.CleanCsv("docomo");
    service.Front().On(ShopTarget("docomo", 2), StallsMidBody(0.5), 1);
    TempDir folder;
    const auto output = folder / "out.csv";
    const auto part = ReplacingFile::PartFile(output);
    const std::string old = "\"old\",\r\n\"lines\",\r\n";
    if (fileExists) WriteBytes(output, old);
    const std::vector<std::string> arguments = {"--carrier", "docomo", "--prefectures", "13",
                                                "--output", output.string(), "--docomo-url",
                                                service.BaseUrl(), "--pause-ms", "0"};
    {
      CliProcess run(arguments, folder);
      ASSERT_TRUE(service.Front().WaitFor(ShopTarget("docomo", 2), kRunEndsWithin));
      EXPECT_EQ(std::filesystem::exists(output), fileExists);
      if (fileExists) {
        EXPECT_EQ(ReadBytes(output), old);
      }
      ASSERT_TRUE(std::filesystem::exists(part));
      const std::string gathered = ReadBytes(part);
      EXPECT_EQ(clean.compare(0, gathered.size(), gathered), 0) << gathered;

      run.Signal(SIGKILL);
      EXPECT_EQ(run.Wait(), -1);
      EXPECT_EQ(std::filesystem::exists(output), fileExists);
      if (fileExists) {
        EXPECT_EQ(ReadBytes(output), old);
      }
    }

    CliProcess again(arguments, folder);
    EXPECT_EQ(again.Wait(), cli::kExitLinesWritten) << again.Err();
    EXPECT_EQ(ReadBytes(output), clean);
    EXPECT_FALSE(std::filesystem::exists(part));
  }
}

}  // namespace
}  // namespace corvane::faults

// A run killed in the middle is continued with --resume: the prefectures its part file
// holds whole are kept and not asked for again, and the file it ends with is byte for
// byte that of a run that was never interrupted. A resume that does not match the
// unfinished run starts nothing and says why.
#include <signal.h>

#include <gtest/gtest.h>

#include "carriers/carriers.h"
#include "common/file_path.h"
#include "faults/fault_support.h"
#include "run/replacing_file.h"
#include "run/unfinished_run.h"
#include "support/other_readers.h"

namespace corvane::faults {
namespace {

using namespace corvane::testing;  // the misbehaviours

// A run of 千葉県, 東京都 and 神奈川県.
std::vector<std::string> Arguments(std::string_view carrier, const std::string& baseUrl,
                                   const std::filesystem::path& output, std::string_view format,
                                   std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {
      "--carrier", std::string(carrier), "--prefectures", "12,13,14",
      "--output", output.string(), "--format", std::string(format),
      "--" + std::string(carrier) + "-url", baseUrl, "--pause-ms", "0"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// A run of every carrier for the same three prefectures, their files in `folder`.
std::vector<std::string> AllCarriersArguments(const std::string& baseUrl,
                                              const std::filesystem::path& folder, bool resume) {
  std::vector<std::string> all = {"--carrier", "all",           "--prefectures", "12,13,14",
                                  "--output",  folder.string(), "--pause-ms",    "0"};
  for (const Carrier& carrier : Carriers()) {
    all.insert(all.end(), {"--" + std::string(carrier.key) + "-url", baseUrl});
  }
  if (resume) all.push_back("--resume");
  return all;
}

// Kills a run of `carrier` while it waits for shop 2 of 東京都, as a crash or a power
// cut would, leaving its part file and its record behind.
void KillWhileReadingTokyo(FaultyService& service, std::string_view carrier,
                           const std::filesystem::path& output, std::string_view format,
                           const TempDir& folder) {
  service.Front().ForgetRequests();
  service.Front().On(ShopTarget(carrier, 2), StallsMidBody(0.5), 1);
  CliProcess run(Arguments(carrier, service.BaseUrl(), output, format), folder);
  ASSERT_TRUE(service.Front().WaitFor(ShopTarget(carrier, 2), kRunEndsWithin));
  run.Signal(SIGKILL);
  EXPECT_EQ(run.Wait(), -1);
}

TEST(Resume, AKilledRunContinuedGivesTheUninterruptedRunsFile) {
  // A name that leaves no room for ".part" or ".resume" behind it: the files beside it
  // have names cut to fit.
  std::string longName;
  for (int i = 0; i < 83; ++i) longName += "店";  // 249 bytes; with ".csv" 253 of 255
  const struct {
    std::string_view carrier;
    std::string_view format;
    const char* extension;
    std::string name = "shops";
  } cases[] = {
      {"docomo", "csv", ".csv"},
      {"au", "csv", ".csv"},
      {"softbank", "csv", ".csv"},
      {"docomo", "geojson", ".geojson"},
      {"au", "csv-utf8", ".csv"},
      {"softbank", "xlsx", ".xlsx"},
      {"au", "gpkg", ".gpkg"},
      {"docomo", "csv", ".csv", longName},
      {"au", "gpkg", ".gpkg", longName},
      {"softbank", "xlsx", ".xlsx", longName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.carrier) + " " + std::string(c.format) + " " + c.name);
    FaultyService service;
    TempDir folder;
    const auto uninterrupted = folder / (std::string("uninterrupted") + c.extension);
    CliProcess clean(Arguments(c.carrier, service.BaseUrl(), uninterrupted, c.format), folder);
    ASSERT_EQ(clean.Wait(), cli::kExitLinesWritten) << clean.Err();

    const auto output = folder.Path() / PathFromUtf8(c.name + c.extension);
    WriteBytes(output, "last month's file");
    KillWhileReadingTokyo(service, c.carrier, output, c.format, folder);
    EXPECT_EQ(ReadBytes(output), "last month's file");
    ASSERT_TRUE(std::filesystem::exists(UnfinishedRunFile(output)));

    service.Front().ForgetRequests();
    CliProcess resumed(Arguments(c.carrier, service.BaseUrl(), output, c.format, {"--resume"}),
                       folder);
    EXPECT_EQ(resumed.Wait(), cli::kExitLinesWritten) << resumed.Err();
    std::string difference;
    EXPECT_TRUE(testing::SameContent(output, uninterrupted, difference)) << difference;
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(output)));
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRunFile(output)));
    // 千葉県 was whole in the part file: not one of its pages is asked for again.
    EXPECT_EQ(service.Front().Count(ListTarget(c.carrier, 12)), 0);
    for (const std::string& target : service.Front().Targets()) {
      EXPECT_EQ(target.find("12000"), std::string::npos) << target;
    }
    EXPECT_GT(service.Front().Count(ShopTarget(c.carrier, 1)), 0);
  }
}

// A file that could not be written, its disk full while the shops were written or while
// the file was built from them, keeps the prefectures read whole for a later run, and
// --resume finishes it once there is room.
TEST(Resume, AFileThatCouldNotBeWrittenKeepsTheWholePrefecturesToContinue) {
  const struct {
    std::string_view format;
    const char* extension;
    double room;  // of the uninterrupted file's size
  } cases[] = {
      {"csv", ".csv", 0.6},     // 千葉県 fits, 東京都 or 神奈川県 does not
      {"gpkg", ".gpkg", 0.95},  // the shops fit, the GeoPackage built from them does not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    FaultyService service;
    TempDir folder;
    const auto uninterrupted = folder / (std::string("uninterrupted") + c.extension);
    CliProcess clean(Arguments("docomo", service.BaseUrl(), uninterrupted, c.format), folder);
    ASSERT_EQ(clean.Wait(), cli::kExitLinesWritten) << clean.Err();
    const auto room = static_cast<std::uintmax_t>(
        static_cast<double>(std::filesystem::file_size(uninterrupted)) * c.room);

    const auto output = folder / (std::string("shops") + c.extension);
    WriteBytes(output, "last month's file");
    CliProcess full(Arguments("docomo", service.BaseUrl(), output, c.format), folder, room);
    EXPECT_EQ(full.Wait(), cli::kExitNotWritten);
    EXPECT_NE(full.Err().find("run the same command with --resume"), std::string::npos)
        << full.Err();
    EXPECT_EQ(ReadBytes(output), "last month's file");
    ASSERT_TRUE(std::filesystem::exists(UnfinishedRunFile(output)));

    service.Front().ForgetRequests();
    CliProcess resumed(Arguments("docomo", service.BaseUrl(), output, c.format, {"--resume"}),
                       folder);
    EXPECT_EQ(resumed.Wait(), cli::kExitLinesWritten) << resumed.Err();
    std::string difference;
    EXPECT_TRUE(testing::SameContent(output, uninterrupted, difference)) << difference;
    EXPECT_EQ(service.Front().Count(ListTarget("docomo", 12)), 0);
  }
}

// The pages that failed in the prefectures a continued run keeps are still told at its
// end: the shop they left without its fields is not passed off as whole.
TEST(Resume, TellsThePagesThatFailedInThePrefecturesItKept) {
  FaultyService service;
  service.Front().On(ShopTarget("docomo", 2), Restatus(404), 1);
  service.Front().On(ListTarget("docomo", 14), AnswersStatus(503, 0), 2);  // both tries
  TempDir folder;
  const auto output = folder / "shops.csv";
  const std::vector<std::string> prefectures = {"--prefectures", "13,14"};
  const Ended ended = RunCli(Options("docomo", service.BaseUrl(), output, prefectures));
  ASSERT_EQ(ended.summary, (Summary{3, 2, 0})) << ended.err;
  ASSERT_TRUE(std::filesystem::exists(UnfinishedRunFile(output)));

  const Ended resumed =
      RunCli(Options("docomo", service.BaseUrl(), output, {"--prefectures", "13,14", "--resume"}));
  EXPECT_EQ(resumed.status, cli::kExitSomePagesFailed) << resumed.err;
  EXPECT_EQ(resumed.summary, (Summary{6, 1, 0})) << resumed.err;
}

// Several carriers killed together continue each where its own run stood; a carrier
// whose file was already whole is left as it is.
TEST(Resume, SeveralCarriersKilledAndContinuedGiveTheUninterruptedFiles) {
  FaultyService service;
  TempDir folder;
  const auto arguments = [&](const std::filesystem::path& output, bool resume) {
    return AllCarriersArguments(service.BaseUrl(), output, resume);
  };
  CliProcess clean(arguments(folder / "clean", false), folder);
  ASSERT_EQ(clean.Wait(), cli::kExitLinesWritten) << clean.Err();

  const auto shops = folder / "shops";
  service.Front().ForgetRequests();
  service.Front().On(ShopTarget("softbank", 2), StallsMidBody(0.5), 1);
  CliProcess killed(arguments(shops, false), folder);
  ASSERT_TRUE(service.Front().WaitFor(ShopTarget("softbank", 2), kRunEndsWithin));
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.Wait(), -1);
  const auto softbank = shops / PathFromUtf8("ソフトバンクショップ情報.csv");
  ASSERT_TRUE(std::filesystem::exists(UnfinishedRunFile(softbank)));

  CliProcess resumed(arguments(shops, true), folder);
  EXPECT_EQ(resumed.Wait(), cli::kExitLinesWritten) << resumed.Err();
  for (const char* name : {"ドコモショップ情報.csv", "auショップ情報.csv", "ソフトバンクショップ情報.csv"}) {
    const auto file = shops / PathFromUtf8(name);
    EXPECT_EQ(ReadBytes(file), ReadBytes(folder / "clean" / PathFromUtf8(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRunFile(file))) << name;
  }
  // Nothing of 千葉県 was asked of SoftBank again.
  EXPECT_EQ(service.Front().Count(ListTarget("softbank", 12)), 1) << resumed.Err();
}

// Of several carriers only the one with an unfinished run continues; the others' files
// are left as they are, and the run is still told as one of several carriers, each line
// beginning with its carrier and one for them all.
TEST(Resume, OneCarrierOfSeveralContinuesAndIsToldAsARunOfSeveral) {
  FaultyService service;
  TempDir folder;
  const auto shops = folder / "shops";
  std::filesystem::create_directory(shops);
  const auto au = shops / PathFromUtf8("auショップ情報.csv");
  WriteBytes(au, "au, whole");
  const auto softbank = shops / PathFromUtf8("ソフトバンクショップ情報.csv");
  ASSERT_NO_FATAL_FAILURE(KillWhileReadingTokyo(service, "softbank", softbank, "csv", folder));

  CliProcess resumed(AllCarriersArguments(service.BaseUrl(), shops, true), folder);
  EXPECT_EQ(resumed.Wait(), cli::kExitLinesWritten) << resumed.Err();
  EXPECT_EQ(ReadBytes(au), "au, whole");
  EXPECT_FALSE(std::filesystem::exists(shops / PathFromUtf8("ドコモショップ情報.csv")));
  EXPECT_FALSE(std::filesystem::exists(UnfinishedRunFile(softbank)));
  const std::string err = resumed.Err();
  EXPECT_NE(err.find("corvane-cli: au: nothing to continue; "), std::string::npos) << err;
  EXPECT_NE(err.find("\nsoftbank: "), std::string::npos) << err;
  EXPECT_NE(err.find("\nall: "), std::string::npos) << err;
}

TEST(Resume, ThatDoesNotMatchStartsNothingAndSaysWhy) {
  FaultyService service;
  TempDir folder;
  const auto output = folder / "shops.csv";
  KillWhileReadingTokyo(service, "docomo", output, "csv", folder);
  const std::string part = ReadBytes(ReplacingFile::PartFile(output));
  const std::string record = ReadBytes(UnfinishedRunFile(output));

  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string why;
  } cases[] = {
      {"another carrier", Arguments("au", service.BaseUrl(), output, "csv", {"--resume"}),
       "the unfinished run was of carrier docomo, not au"},
      {"another format", Arguments("docomo", service.BaseUrl(), output, "csv-utf8", {"--resume"}),
       "the unfinished run wrote format csv, not csv-utf8"},
      {"other prefectures",
       Arguments("docomo", service.BaseUrl(), output, "csv", {"--resume", "--prefectures", "13"}),
       "the unfinished run was of prefectures 12,13,14, not 13"},
      {"another service",
       Arguments("docomo", "http://127.0.0.1:9", output, "csv", {"--resume"}),
       "the unfinished run asked " + service.BaseUrl() + ", not http://127.0.0.1:9"},
      {"another file", Arguments("docomo", service.BaseUrl(), folder / "other.csv", "csv", {"--resume"}),
       "there is no unfinished run of " + (folder / "other.csv").string() + " to continue"},
  };
  service.Front().ForgetRequests();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CliProcess run(c.arguments, folder);
    EXPECT_EQ(run.Wait(), cli::kExitUsage) << run.Err();
    EXPECT_EQ(run.Err(), "corvane-cli: cannot --resume: " + c.why + "\n");
  }
  EXPECT_TRUE(service.Front().Targets().empty());
  EXPECT_EQ(ReadBytes(ReplacingFile::PartFile(output)), part);
  EXPECT_EQ(ReadBytes(UnfinishedRunFile(output)), record);
  EXPECT_FALSE(std::filesystem::exists(output));
}

// Without --resume, the part file of a killed run is taken over and the run starts
// afresh.
TEST(Resume, WithoutItAKilledRunsLeftoverIsTakenOver) {
  FaultyService service;
  TempDir folder;
  const auto uninterrupted = folder / "uninterrupted.csv";
  CliProcess clean(Arguments("au", service.BaseUrl(), uninterrupted, "csv"), folder);
  ASSERT_EQ(clean.Wait(), cli::kExitLinesWritten) << clean.Err();
  const auto output = folder / "shops.csv";
  KillWhileReadingTokyo(service, "au", output, "csv", folder);

  CliProcess again(Arguments("au", service.BaseUrl(), output, "csv"), folder);
  EXPECT_EQ(again.Wait(), cli::kExitLinesWritten) << again.Err();
  EXPECT_EQ(ReadBytes(output), ReadBytes(uninterrupted));
  EXPECT_FALSE(std::filesystem::exists(UnfinishedRunFile(output)));
}

}  // namespace
}  // namespace corvane::faults

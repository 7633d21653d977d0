// Several carriers in one run of corvane-cli, side by side: each carrier's service, a
// host of its own here, sees exactly the requests of a run of that carrier alone, and
// each file is byte for byte that run's file, named as the window offers it.
#include <gtest/gtest.h>

#include <memory>

#include "carriers/carriers.h"
#include "cli/cli_run.h"
#include "common/file_path.h"
#include "outputs/outputs_support.h"
#include "run/output_format.h"

namespace corvane::outputs {
namespace {

// Nothing listens on the discard port of the loopback address.
constexpr const char* kNobodyListens = "http://127.0.0.1:9";

// One sample service for each carrier, each with its own access log.
class CarrierServices {
 public:
  explicit CarrierServices(const TempDir& folder, const std::string& name) {
    for (const Carrier& carrier : Carriers()) {
      sample::SampleOptions options;
      options.shopsPerPrefecture = kShopsPerPrefecture;
      options.accessLog = folder / (name + "-" + std::string(carrier.key) + ".log");
      logs_.push_back(options.accessLog);
      servers_.push_back(std::make_unique<sample::SampleServer>(options));
      servers_.back()->Start();
    }
  }
  ~CarrierServices() {
    for (const auto& server : servers_) server->Stop();
  }
  // The --KEY-url option of the carrier at `index`, to its own service.
  std::vector<std::string> UrlArguments(std::size_t index) const {
    return {"--" + std::string(Carriers()[index].key) + "-url", servers_[index]->BaseUrl()};
  }
  std::string Log(std::size_t carrier) const { return ReadBytes(logs_[carrier]); }

 private:
  std::vector<std::filesystem::path> logs_;
  std::vector<std::unique_ptr<sample::SampleServer>> servers_;
};

// A run of the carriers at `carriers` (indices in the carriers' list, in any order), with
// a pause, so that each access log is written in the order of its requests.
std::vector<std::string> Arguments(const std::vector<std::size_t>& carriers,
                                   const std::filesystem::path& output, std::string_view format,
                                   const CarrierServices& services) {
  std::string keys;
  for (const std::size_t k : carriers) keys += (keys.empty() ? "" : ",") + std::string(Carriers()[k].key);
  std::vector<std::string> arguments = {"--carrier",  keys,     "--prefectures",
                                        kPrefectures, "--output", output.string(),
                                        "--format",   std::string(format), "--pause-ms", "20"};
  for (const std::size_t k : carriers) {
    const auto url = services.UrlArguments(k);
    arguments.insert(arguments.end(), url.begin(), url.end());
  }
  return arguments;
}

TEST(SideBySide, EachCarrierAsAloneInAFolderOfFilesNamedAsTheWindowOffersThem) {
  for (const std::string_view format : {"csv", "geojson"}) {
    SCOPED_TRACE(format);
    TempDir folder;
    const OutputFormat outputFormat = *FindOutputFormat(format);
    // The same services for both, as the files hold their addresses.
    CarrierServices services(folder, "services");
    std::vector<std::string> aloneLogs;
    for (std::size_t k = 0; k < Carriers().size(); ++k) {
      const auto file = folder / ("alone-" + std::string(Carriers()[k].key));
      const CliResult run = RunCli(Arguments({k}, file, format, services));
      ASSERT_EQ(run.status, cli::kExitLinesWritten) << run.err;
      aloneLogs.push_back(services.Log(k));
      ASSERT_FALSE(aloneLogs.back().empty());
    }

    const auto outputs = folder / "新しいフォルダ";
    const CliResult run = RunCli(Arguments({2, 0, 1}, outputs, format, services));
    ASSERT_EQ(run.status, cli::kExitLinesWritten) << run.err;

    for (std::size_t k = 0; k < Carriers().size(); ++k) {
      const Carrier& carrier = Carriers()[k];
      SCOPED_TRACE(carrier.key);
      const auto file =
          outputs / PathFromUtf8(OfferedFileName(carrier.collector.shopName, outputFormat));
      const auto aloneFile =
          WithExtension(folder / ("alone-" + std::string(carrier.key)), outputFormat);
      EXPECT_TRUE(ReadBytes(file) == ReadBytes(aloneFile));
      EXPECT_EQ(services.Log(k), aloneLogs[k] + aloneLogs[k]);
      EXPECT_NE(run.err.find(std::string(carrier.key) + ": 6 lines written, 0 pages failed, "),
                std::string::npos)
          << run.err;
    }
    EXPECT_NE(run.err.find("all: 18 lines written, 0 pages failed, 0 answers not read in full, "),
              std::string::npos)
        << run.err;
  }
}

// The exit status is the worst of the carriers'; every carrier's file is written as its
// own run would write it.
TEST(SideBySide, TheWorstStatusOfTheCarriers) {
  TempDir folder;
  CarrierServices services(folder, "services");
  std::vector<std::string> arguments = Arguments({2, 0}, folder / "out", "csv", services);
  arguments.insert(arguments.end(), {"--docomo-url", kNobodyListens, "--retries", "0"});
  const CliResult run = RunCli(arguments);
  EXPECT_EQ(run.status, cli::kExitUnreachable) << run.err;
  EXPECT_NE(run.err.find("corvane-cli: docomo: the carrier's site was not reachable"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("softbank: 6 lines written"), std::string::npos) << run.err;
  // In the carriers' order, whatever the order asked for.
  EXPECT_LT(run.err.find("docomo: 0 lines written"), run.err.find("softbank: 6 lines written"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out" / PathFromUtf8("auショップ情報.csv")));
  EXPECT_TRUE(std::filesystem::exists(folder / "out" / PathFromUtf8("ソフトバンクショップ情報.csv")));
}

TEST(SideBySide, AnOutputThatIsNoFolderStartsNothing) {
  TempDir folder;
  CarrierServices services(folder, "services");
  testing::WriteBytes(folder / "file", "a file");
  const CliResult onAFile = RunCli(Arguments({0, 1, 2}, folder / "file", "csv", services));
  EXPECT_EQ(onAFile.status, cli::kExitNotWritten);
  EXPECT_NE(onAFile.err.find("with several carriers --output names a folder"), std::string::npos)
      << onAFile.err;
  const CliResult noParent = RunCli(Arguments({1, 0}, folder / "a" / "b", "csv", services));
  EXPECT_EQ(noParent.status, cli::kExitNotWritten);
  EXPECT_NE(noParent.err.find("cannot make the folder"), std::string::npos) << noParent.err;
  for (std::size_t k = 0; k < Carriers().size(); ++k) EXPECT_EQ(services.Log(k), "");
}

}  // namespace
}  // namespace corvane::outputs

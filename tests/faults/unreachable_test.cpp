// A carrier's site that cannot be reached: a run that received no page leaves the file
// it would have replaced byte for byte and says so, and ten connection failures in a
// row end a run long before its last prefecture.
#include <gtest/gtest.h>

#include "faults/fault_support.h"
#include "run/replacing_file.h"

namespace corvane::faults {
namespace {

using namespace corvane::testing;  // the misbehaviours

// Nothing listens on the discard port of the loopback address.
constexpr const char* kNobodyListens = "http://127.0.0.1:9";

// The status lines of the prefectures a run reported, one each.
int PrefecturesReported(const std::string& err) {
  int count = 0;
  for (std::size_t at = 0; (at = err.find(" 取得中 ", at)) != std::string::npos; ++at) ++count;
  return count;
}

TEST(Unreachable, AnExistingFileIsLeftByteForByteWhenNoPageArrived) {
  const struct {
    const char* name;
    bool nobodyListens;
    Behaviour behaviour;
    const char* retries;
  } cases[] = {
      {"nobody listens", true, {}, "1"},
      {"every connection reset", false, Resets(), "1"},
      {"never answered", false, NeverAnswers(), "0"},
  };
  // Old lines, and bytes that are no text at all.
  const std::string old = "\"old\",\"line\",\r\n\"\x82\xa0\",\r\n" + std::string("\0\xff", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    service.Front().On("", c.behaviour);
    TempDir folder;
    const auto output = folder / "shops.csv";
    WriteBytes(output, old);

    const std::string baseUrl = c.nobodyListens ? kNobodyListens : service.BaseUrl();
    const Ended ended = RunCli(Options("docomo", baseUrl, output, {"--retries", c.retries}));
    EXPECT_EQ(ended.status, cli::kExitUnreachable) << ended.err;
    EXPECT_EQ(ReadBytes(output), old);
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(output)));
    EXPECT_NE(ended.err.find("corvane-cli: the carrier's site was not reachable; try again "
                             "later (" + output.string() + " was left as it was)\n"),
              std::string::npos)
        << ended.err;
    EXPECT_EQ(ended.summary, (Summary{0, 1, 0})) << ended.err;
  }
}

// With two retries, ten tries are three pages in full and the first try of a fourth:
// four prefectures of 47, six retry lines, ten requests.
TEST(Unreachable, TenConnectionFailuresInARowEndTheRun) {
  for (bool nobodyListens : {true, false}) {
    SCOPED_TRACE(nobodyListens ? "nobody listens" : "every connection reset");
    FaultyService service;
    service.Front().On("", Resets());
    TempDir folder;

    const Ended ended =
        RunCli(Options("au", nobodyListens ? kNobodyListens : service.BaseUrl(),
                       folder / "out.csv", {"--prefectures", "all", "--retries", "2"}));
    EXPECT_EQ(ended.status, cli::kExitUnreachable) << ended.err;
    EXPECT_EQ(RetryLines(ended.err).size(), 6u) << ended.err;
    EXPECT_EQ(PrefecturesReported(ended.err), 4) << ended.err;
    if (!nobodyListens) {
      EXPECT_EQ(service.Front().Count(""), 10);
    }
    EXPECT_EQ(ended.summary, (Summary{0, 4, 0})) << ended.err;
  }
}

}  // namespace
}  // namespace corvane::faults

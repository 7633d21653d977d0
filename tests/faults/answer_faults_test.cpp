// Answers that arrive but not whole: cut short with or without a length, cut in good
// order, spoilt by a byte that is not UTF-8, or a SoftBank answer whose shops never end.
// The run writes what the carrier's rules make of what it received, counts every such
// answer, and ends with status 5; a whole answer is never counted.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "faults/fault_support.h"

namespace corvane::faults {
namespace {

using namespace corvane::testing;  // the misbehaviours

// Removes the members that end a SoftBank shop: its "last_update" and its "dist".
std::string WithoutShopEnds(std::string answer) {
  static const std::regex kEnds(R"(,"last_update":"[^"]*"|,"dist":[0-9.]+)");
  return std::regex_replace(answer, kEnds, "");
}

std::string WithUpperCaseEnd(std::string page) {
  return std::regex_replace(page, std::regex("</html>"), "</HTML>");
}

TEST(IncompleteAnswers, AreCountedAndTheLinesAreWhatWasReceived) {
  const struct {
    const char* name;
    std::string_view carrier;
    int shops;
    int page;  // the list (0) or the page of that shop
    Behaviour behaviour;
    long lines;
    std::set<std::size_t> changed;  // lines (from 1) that differ from the clean file's
    int incomplete;
    int status;
  } cases[] = {
      // The list names the first shop only: one answer cut, one list short of its count.
      {"docomo list closed mid-body without a length", "docomo", 3, 0, ClosesWithoutLength(0.5),
       1, {}, 2, cli::kExitSomePagesFailed},
      {"au list closed mid-body without a length", "au", 40, 0, ClosesWithoutLength(0.5),
       20, {}, 1, cli::kExitSomePagesFailed},
      // The shop cut in two has no end, and the list is short of its count.
      {"SoftBank search closed mid-body without a length", "softbank", 40, 0,
       ClosesWithoutLength(0.5), 21, {21}, 3, cli::kExitSomePagesFailed},
      {"docomo list closed without a length after all of it", "docomo", 3, 0,
       ClosesWithoutLength(1.0), 3, {}, 0, cli::kExitLinesWritten},
      {"docomo list longer than its Content-Length", "docomo", 3, 0, ShortLength(0.5), 1, {}, 2,
       cli::kExitSomePagesFailed},
      {"docomo detail page cut to 10 % by its Content-Length", "docomo", 3, 2, ShortLength(0.1),
       3, {2}, 1, cli::kExitSomePagesFailed},
      {"docomo shop name with a byte that is not UTF-8", "docomo", 3, 2,
       SpoilsByteAfter("store-header-name\">"), 3, {2}, 1, cli::kExitSomePagesFailed},
      {"au record cut short in good order", "au", 3, 2, CutTo(0.5), 3, {2}, 1,
       cli::kExitSomePagesFailed},
      // Every shop ends where the next one starts and takes none of its values, so no
      // line is a copy of another; the last runs on to the end of the answer.
      {"SoftBank search without the members that end a shop", "softbank", 3, 0,
       Rewrites(WithoutShopEnds), 3, {3}, 3, cli::kExitSomePagesFailed},
      {"docomo detail page ending in </HTML>", "docomo", 3, 2, Rewrites(WithUpperCaseEnd), 3, {},
       0, cli::kExitLinesWritten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service(c.shops);
    const auto clean = Records(service.CleanCsv(c.carrier));
    ASSERT_EQ(clean.size(), static_cast<std::size_t>(c.shops) + 1);
    service.Front().On(c.page == 0 ? ListTarget(c.carrier) : ShopTarget(c.carrier, c.page),
                       c.behaviour);
    TempDir folder;

    const Ended ended = RunCli(Options(c.carrier, service.BaseUrl(), folder / "out.csv"));
    EXPECT_EQ(ended.status, c.status) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{c.lines, 0, c.incomplete})) << ended.err;
    const auto records = Records(ReadBytes(folder / "out.csv"));
    ASSERT_EQ(records.size(), static_cast<std::size_t>(c.lines) + 1);
    EXPECT_EQ(records[0], clean[0]);
    for (std::size_t line = 1; line < records.size(); ++line) {
      if (c.changed.count(line) > 0) {
        EXPECT_NE(records[line], clean[line]) << "line " << line;
      } else {
        EXPECT_EQ(records[line], clean[line]) << "line " << line;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::faults

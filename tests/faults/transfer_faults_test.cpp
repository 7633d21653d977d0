// Transfers that go wrong: a page that hangs, stalls, drips, breaks off or is reset is
// tried again and counts as failed only when every try failed; a body beyond the
// largest page taken is a failed page at once; Retry-After is waited for; redirects
// are followed up to HTTPS but never down from it, and not for ever. Every run ends
// within a bound many times its limits.
#include <gtest/gtest.h>

#include <thread>

#include "faults/fault_support.h"

namespace corvane::faults {
namespace {

using namespace corvane::testing;  // the misbehaviours and the test certificates

constexpr std::string_view kDocomo = "docomo";

// The run wrote the clean file's lines of shops 1 and 2 and a line for shop 3, whose
// detail page brought nothing: the values of the list only.
void ExpectShop3FromTheListOnly(const std::string& csv, const std::string& clean) {
  const auto records = Records(csv);
  const auto cleanRecords = Records(clean);
  ASSERT_EQ(records.size(), 4u) << csv;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(records[i], cleanRecords[i]) << "record " << i;
  EXPECT_NE(records[3], cleanRecords[3]);
  EXPECT_EQ(records[3].rfind("\"130000300\",", 0), 0u) << records[3];
}

struct TransferFault {
  const char* name;
  Behaviour behaviour;
};

// Shop 2's page misbehaves on its first try, shop 3's on every try.
void ExpectTriedAgainAndFailedOnEveryTry(const TransferFault& fault) {
  SCOPED_TRACE(fault.name);
  FaultyService service;
  const std::string clean = service.CleanCsv(kDocomo);
  service.Front().On(ShopTarget(kDocomo, 2), fault.behaviour, 1);
  service.Front().On(ShopTarget(kDocomo, 3), fault.behaviour);
  TempDir folder;
  auto options = Options(kDocomo, service.BaseUrl(), folder / "out.csv");
  // Two bytes a second is no stall: only the limit on a page's total time ends a page
  // that drips. It also ends the others here within seconds: libcurl's stall check
  // averages over the last few seconds, so a page that falls silent after a burst of
  // bytes runs some seconds beyond the stall limit.
  options.runs.front().download.totalTimeoutSeconds = 2;

  const Ended ended = RunCli(options);
  EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
  EXPECT_EQ(ended.summary, (Summary{3, 1, 0})) << ended.err;
  ExpectShop3FromTheListOnly(ReadBytes(folder / "out.csv"), clean);
  EXPECT_EQ(service.Front().Count(ShopTarget(kDocomo, 2)), 2);
  EXPECT_EQ(service.Front().Count(ShopTarget(kDocomo, 3)), 2);
  const auto retries = RetryLines(ended.err);
  ASSERT_EQ(retries.size(), 2u) << ended.err;
  const std::string shop2 =
      "corvane-cli: " + service.BaseUrl() + "/shop_detail/130000200/index.html: ";
  EXPECT_EQ(retries[0].rfind(shop2, 0), 0u) << retries[0];
  EXPECT_NE(retries[0].find("; trying again in 0.0 s (try 2 of 2)"), std::string::npos)
      << retries[0];
}

// The cases run side by side: each waits for its limits, not for the others.
TEST(TransferFaults, APageFailingOnceIsTriedAgainAndOneFailingEveryTryIsAFailedPage) {
  const TransferFault faults[] = {
      {"never answers", NeverAnswers()},
      {"stalls mid-body", StallsMidBody(0.5)},
      {"drips 2 bytes a second", Drips(2)},
      {"closes mid-body", ClosesMidBody(0.3)},
      {"resets", Resets()},
  };
  std::vector<std::thread> runs;
  for (const TransferFault& fault : faults) {
    runs.emplace_back([&fault] { ExpectTriedAgainAndFailedOnEveryTry(fault); });
  }
  for (std::thread& run : runs) run.join();
}

// Each limit ends a transfer on its own: the others are far beyond the bound the run
// must end within. The list page is the run's first transfer, tried once.
TEST(TransferFaults, EachLimitAloneEndsATransfer) {
  const struct {
    const char* name;
    Behaviour behaviour;
    long stallSeconds;
    long totalSeconds;
  } cases[] = {
      {"no byte: the stall limit", NeverAnswers(), 1, 600},
      {"2 bytes a second: the total limit", Drips(2), 600, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    service.Front().On(ListTarget(kDocomo), c.behaviour);
    TempDir folder;
    auto options = Options(kDocomo, service.BaseUrl(), folder / "out.csv", {"--retries", "0"});
    options.runs.front().download.stallTimeoutSeconds = c.stallSeconds;
    options.runs.front().download.totalTimeoutSeconds = c.totalSeconds;

    const Ended ended = RunCli(options);
    EXPECT_EQ(ended.status, cli::kExitUnreachable) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{0, 1, 0})) << ended.err;
    EXPECT_EQ(service.Front().Count(ListTarget(kDocomo)), 1);
  }
}

// Not even the first byte beyond the largest page is kept, and what may well come again
// is not asked for again.
TEST(TransferFaults, ABodyBeyondTheLargestPageIsAFailedPageAndNotTriedAgain) {
  const struct {
    const char* name;
    Behaviour behaviour;
  } cases[] = {
      {"sent without end", EndlessBody()},
      {"announced as 1.5 GB", EndlessBody(1'500'000'000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    const std::string clean = service.CleanCsv(kDocomo);
    service.Front().On(ShopTarget(kDocomo, 3), c.behaviour);
    TempDir folder;

    const Ended ended = RunCli(Options(kDocomo, service.BaseUrl(), folder / "out.csv",
                                       {"--retries", "2"}));
    EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{3, 1, 0})) << ended.err;
    ExpectShop3FromTheListOnly(ReadBytes(folder / "out.csv"), clean);
    EXPECT_EQ(service.Front().Count(ShopTarget(kDocomo, 3)), 1);
    EXPECT_TRUE(RetryLines(ended.err).empty()) << ended.err;
  }
}

TEST(TransferFaults, RetryAfterIsWaitedForAndTheShopComesWhole) {
  for (int status : {429, 503}) {
    SCOPED_TRACE(status);
    FaultyService service;
    const std::string clean = service.CleanCsv(kDocomo);
    service.Front().On(ShopTarget(kDocomo, 2), AnswersStatus(status, 1), 1);
    TempDir folder;

    const Ended ended = RunCli(Options(kDocomo, service.BaseUrl(), folder / "out.csv"));
    EXPECT_EQ(ended.status, cli::kExitLinesWritten) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{3, 0, 0})) << ended.err;
    EXPECT_EQ(ReadBytes(folder / "out.csv"), clean);
    EXPECT_EQ(service.Front().Count(ShopTarget(kDocomo, 2)), 2);
    EXPECT_EQ(RetryLines(ended.err),
              std::vector<std::string>{"corvane-cli: " + service.BaseUrl() +
                                       "/shop_detail/130000200/index.html: HTTP " +
                                       std::to_string(status) +
                                       "; trying again in 1.0 s (try 2 of 2)"});
  }
}

// Every try of a page that answers 503 is one request; the retry lines count them.
TEST(TransferFaults, RetriesOptionSetsHowOftenAPageIsAsked) {
  const struct {
    std::vector<std::string> arguments;
    int tries;
    bool printed;
  } cases[] = {
      {{"--retries", "0"}, 1, true},
      {{"--retries", "1"}, 2, true},
      {{"--retries", "3"}, 4, true},
      {{"--retries", "2", "--quiet"}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tries);
    FaultyService service;
    service.CleanCsv(kDocomo);
    service.Front().On(ShopTarget(kDocomo, 2), AnswersStatus(503));
    TempDir folder;

    const Ended ended =
        RunCli(Options(kDocomo, service.BaseUrl(), folder / "out.csv", c.arguments));
    EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{3, 1, 0})) << ended.err;
    EXPECT_EQ(service.Front().Count(ShopTarget(kDocomo, 2)), c.tries);
    for (const std::string& other :
         {ListTarget(kDocomo), ShopTarget(kDocomo, 1), ShopTarget(kDocomo, 3)}) {
      EXPECT_EQ(service.Front().Count(other), 1) << other;
    }
    std::vector<std::string> expected;
    for (int next = 2; c.printed && next <= c.tries; ++next) {
      expected.push_back("corvane-cli: " + service.BaseUrl() +
                         "/shop_detail/130000200/index.html: HTTP 503; trying again in 0.0 s "
                         "(try " + std::to_string(next) + " of " + std::to_string(c.tries) + ")");
    }
    EXPECT_EQ(RetryLines(ended.err), expected);
  }
}

// A loop is given up after ten redirects, on every try; a redirect up to HTTPS is
// followed, with the certificate checked.
TEST(TransferFaults, RedirectsAreFollowedUpToHttpsButNotInALoop) {
  sample::SampleOptions tls;
  tls.tls = Certificates().server;
  sample::SampleServer secure(tls);
  secure.Start();

  const struct {
    const char* name;
    Behaviour behaviour;
    int requests;  // of the shop's page at the front server
    bool shopComplete;
  } cases[] = {
      {"in a loop", RedirectsInALoop(), 2 * 11, false},
      {"to HTTPS", RedirectsTo(secure.BaseUrl()), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    const std::string clean = service.CleanCsv(kDocomo);
    service.Front().On(ShopTarget(kDocomo, 3), c.behaviour);
    TempDir folder;

    const Ended ended = RunCli(Options(kDocomo, service.BaseUrl(), folder / "out.csv"));
    EXPECT_EQ(service.Front().Count(ShopTarget(kDocomo, 3)), c.requests);
    if (c.shopComplete) {
      EXPECT_EQ(ended.status, cli::kExitLinesWritten) << ended.err;
      EXPECT_EQ(ended.summary, (Summary{3, 0, 0})) << ended.err;
      EXPECT_EQ(ReadBytes(folder / "out.csv"), clean);
    } else {
      EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
      EXPECT_EQ(ended.summary, (Summary{3, 1, 0})) << ended.err;
      ExpectShop3FromTheListOnly(ReadBytes(folder / "out.csv"), clean);
    }
  }
}

// An HTTPS service that sends a page down to plain HTTP: the page fails on every try and
// the HTTP address is never asked.
TEST(TransferFaults, ARedirectFromHttpsDownToHttpIsRefused) {
  FaultyService plain;
  const std::string shop3 = ShopTarget(kDocomo, 3);
  serve::LocalServer secure(Certificates().server);
  secure.Routes().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    if (request.target.find(shop3) != std::string::npos) {
      response.set_redirect(plain.BaseUrl() + request.target);
      return;
    }
    const Answer answer = AnswersFrom(plain.BaseUrl())(request.target);
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
  });
  secure.Start();
  TempDir folder;

  const Ended ended = RunCli(Options(kDocomo, secure.BaseUrl(), folder / "out.csv"));
  EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
  EXPECT_EQ(ended.summary, (Summary{3, 1, 0})) << ended.err;
  EXPECT_EQ(RetryLines(ended.err).size(), 1u) << ended.err;
  EXPECT_EQ(plain.Front().Count(shop3), 0);
  EXPECT_EQ(plain.Front().Count(ShopTarget(kDocomo, 2)), 1);
}

}  // namespace
}  // namespace corvane::faults

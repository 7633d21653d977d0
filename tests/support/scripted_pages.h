// A page source that answers from a table of addresses, for the tests of a collector's
// listing without a server.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "run/collector.h"

namespace corvane::testing {

// Answers every address of its table with that page (UTF-8) and status 200, any other
// as a failed page, and notes every fetch. Once `fetchesBeforeStop` fetches are noted,
// every later one comes back stopped, as the run's do once it is asked to stop.
class ScriptedPages : public PageSource {
 public:
  struct Request {
    std::string url;
    PageKind kind;
    Pause pause;
    bool operator==(const Request&) const = default;
  };

  FetchedPage Fetch(const std::string& url, PageKind kind, Pause pause) override {
    requests.push_back({url, kind, pause});
    if (requests.size() > fetchesBeforeStop) return FetchedPage::Stop();
    const auto found = answers.find(url);
    if (found == answers.end()) return FetchedPage::Failure();
    return FetchedPage::Answer(200, text::Page(found->second));
  }

  std::map<std::string, std::string> answers;
  std::vector<Request> requests;
  std::size_t fetchesBeforeStop = std::numeric_limits<std::size_t>::max();
};

// What each read of `shops` came to, each into a copy of `fresh`, up to the first read
// that gave no shop.
inline std::vector<ShopRead> ReadsOf(ShopListing& shops, const Row& fresh) {
  std::vector<ShopRead> reads;
  for (ShopRead read = ShopRead::Read; read == ShopRead::Read;) {
    Row row = fresh;
    read = shops.ReadNextShop(row);
    reads.push_back(read);
  }
  return reads;
}

}  // namespace corvane::testing

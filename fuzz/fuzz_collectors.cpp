// A carrier's collector over a fake service whose pages come from the input: the first
// byte picks the carrier and the prefecture, the rest is cut into pages at every byte
// 0xFF, answered with status 200 in the order they are asked for; once they run out
// every page fails. The byte takes the carriers in the order of their keys, the order
// scripts/fuzz.sh lists their folders in when it writes a seed for each. Every shop
// listed is read into a fresh row. Whatever the answers hold, the rows keep their size,
// no read comes back stopped, and every page asked for stays on the service's host,
// with a path free of blanks and control bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "carriers/carriers.h"
#include "common/text.h"
#include "fuzz_rows.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view kBaseUrl = "http://127.0.0.1:8080";
// Far more shops than an input of libFuzzer's sizes can list.
constexpr int kMostShops = 5000;

class InputPages : public corvane::PageSource {
 public:
  explicit InputPages(std::string_view pages) : rest_(pages) {}

  corvane::FetchedPage Fetch(const std::string& url, corvane::PageKind, corvane::Pause) override {
    FUZZ_CHECK(url.starts_with(kBaseUrl) && url.size() > kBaseUrl.size() &&
               url[kBaseUrl.size()] == '/');
    for (const char c : url) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    if (exhausted_) return corvane::FetchedPage::Failure();
    const std::size_t cut = rest_.find('\xFF');
    std::string page(rest_.substr(0, cut));
    if (cut == std::string_view::npos) {
      exhausted_ = true;
    } else {
      rest_.remove_prefix(cut + 1);
    }
    return corvane::FetchedPage::Answer(200, corvane::text::Page(std::move(page)));
  }

 private:
  std::string_view rest_;
  bool exhausted_ = false;
};

// Every carrier in the order of their keys, byte by byte.
std::vector<const corvane::Carrier*> CarriersByKey() {
  std::vector<const corvane::Carrier*> carriers;
  for (const corvane::Carrier& carrier : corvane::Carriers()) carriers.push_back(&carrier);
  std::ranges::sort(carriers, {}, &corvane::Carrier::key);
  return carriers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<const corvane::Carrier*> carriers = CarriersByKey();
  const corvane::Collector& collector = carriers[data[0] % carriers.size()]->collector;
  const int prefecture = static_cast<int>(data[0] / carriers.size() % 47) + 1;
  InputPages pages(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const std::unique_ptr<corvane::ShopListing> listing =
      collector.listShops(std::string(kBaseUrl), prefecture, pages);
  (void)listing->StatedCount();
  const corvane::Row fresh = corvane::fuzz::FreshRow(collector.columns);
  for (int shop = 0; shop < kMostShops; ++shop) {
    corvane::Row row = fresh;
    const corvane::ShopRead read = listing->ReadNextShop(row);
    FUZZ_CHECK(row.size() == collector.columns.size());
    // No page comes back stopped, so no read is.
    FUZZ_CHECK(read != corvane::ShopRead::Stopped);
    if (read == corvane::ShopRead::ListEnded) {
      FUZZ_CHECK(row == fresh);  // no further shop leaves the row alone
      break;
    }
  }
  return 0;
}

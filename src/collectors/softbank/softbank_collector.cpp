#include "collectors/softbank/softbank_collector.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "collectors/softbank/softbank_columns.h"
#include "collectors/softbank/softbank_detail.h"
#include "collectors/softbank/softbank_search.h"
#include "collectors/softbank/softbank_shop.h"
#include "common/text.h"
#include "common/url.h"
#include "run/prefectures.h"

namespace corvane::softbank {

namespace {

constexpr std::string_view kSearchPath = "/shop/d/system/v1/api/shop-search/?keyword=";
// Everything behind the keyword is the same for every prefecture; the service ranks by
// distance from a fixed point and answers up to 1000 shops at once.
constexpr std::string_view kSearchQueryTail =
    "&type=place&sort=1&appleWatch=0&spadv=0&hikariadv=0&repair=0&nearStation=0"
    "&parking=0&kids=0&barrierFreeEntrance=0&results=1000&lat=34.6937481"
    "&lon=135.5021556&dist=2";
constexpr std::string_view kDetailPagePath = "/shop/search/detail/";

// The search keyword is the prefecture's UTF-8 name, encoded as a form sends it.
std::string SearchUrl(const std::string& baseUrl, int prefecture) {
  std::string address = baseUrl;
  address += kSearchPath;
  address += url::EncodeFormValue(PrefectureNameUtf8(prefecture));
  address += kSearchQueryTail;
  return address;
}

// The shop id comes from the service and goes into a path: every byte that could
// change the address is percent-encoded there.
std::string DetailPageUrl(const std::string& baseUrl, std::string_view shopId) {
  std::string address = baseUrl;
  address += kDetailPagePath;
  address += url::EncodeComponent(shopId);
  address += '/';
  return address;
}

class SoftBankListing : public ShopListing {
 public:
  SoftBankListing(std::string baseUrl, text::TextList items, PageSource& pages)
      : baseUrl_(std::move(baseUrl)),
        items_(std::move(items)),
        count_(ShopCount(items_)),
        starts_(ShopStarts(items_)),
        pages_(pages) {}

  int StatedCount() const override { return count_; }
  int ShopsWithoutEnd() const override { return shopsWithoutEnd_; }

  // The shop's line is written whatever its detail page gives. The detail page column
  // holds the page's address, as requested, in place of the "last_" date when the shop
  // has an id; the id column keeps the id as read.
  ShopRead ReadNextShop(Row& row) override {
    if (next_ == starts_.size()) return ShopRead::ListEnded;
    const std::size_t start = starts_[next_++];
    const std::size_t end = next_ < starts_.size() ? starts_[next_] : items_.size();
    if (!ReadShop(items_, start, end, row)) ++shopsWithoutEnd_;
    if (!row[kShopId].empty()) {
      const std::string address = DetailPageUrl(baseUrl_, row[kShopId]);
      row[kDetailPageOrUpdate] = address;
      const FetchedPage detail = pages_.Fetch(address, PageKind::Html);
      if (detail.Stopped()) return ShopRead::Stopped;
      ReadDetailPage(detail.page, row);
    }
    return ShopRead::Read;
  }

 private:
  std::string baseUrl_;
  // The whole answer's items; a shop's run from its start to the next shop's.
  text::TextList items_;
  int count_;
  std::vector<std::size_t> starts_;
  std::size_t next_ = 0;
  int shopsWithoutEnd_ = 0;
  PageSource& pages_;
};

// The answer is one line of JSON (1.35 MB for 1,000 shops) that writes every non-ASCII
// character as a "\u" escape, so it is read as it is, without a change of code page;
// its lines are released as soon as the items are cut.
std::unique_ptr<ShopListing> ListShops(const std::string& baseUrl, int prefecture,
                                       PageSource& pages) {
  text::TextList items =
      text::FirstLineItems(pages.Fetch(SearchUrl(baseUrl, prefecture), PageKind::Json).page);
  return std::make_unique<SoftBankListing>(baseUrl, std::move(items), pages);
}

}  // namespace

const Collector kCollector{
    .shopName = "ソフトバンクショップ", .defaultBaseUrl = "https://www.softbank.jp",
    .columns = kColumns, .listShops = ListShops, .roles = kRoles};

}  // namespace corvane::softbank

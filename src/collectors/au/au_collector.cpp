#include "collectors/au/au_collector.h"

#include <cstddef>
#include <utility>

#include "collectors/au/au_answers.h"
#include "collectors/au/au_columns.h"
#include "common/url.h"
#include "run/prefectures.h"

namespace corvane::au {

namespace {

// The store locator answers both the list of a prefecture and the record of one shop.
constexpr std::string_view kStoreLocatorPath = "/bin/wcm/au-com/storelocator.json";
constexpr std::string_view kDetailPagePath = "/storelocator/detail/?shopId=";

class AuListing : public ShopListing {
 public:
  AuListing(std::string baseUrl, int prefecture, PageSource& pages)
      : baseUrl_(std::move(baseUrl)), pages_(pages) {
    // Only the records of the shops are followed by the run's pause, not the list.
    shopNumbers_ = ReadShopNumbers(pages_.Fetch(
        baseUrl_ + std::string(kStoreLocatorPath) + "?prefecture=" + PrefectureCode(prefecture) +
            "&locale=ja",
        PageKind::Json, Pause::None).page);
  }

  int StatedCount() const override { return static_cast<int>(shopNumbers_.size()); }

  ShopRead ReadNextShop(Row& row) override {
    if (next_ >= shopNumbers_.size()) return ShopRead::ListEnded;
    const std::string& shopNumber = shopNumbers_[next_++];
    // The shop number comes from the carrier's answer: encoded, it can only ever be the
    // value of shopId.
    const std::string encodedNumber = url::EncodeComponent(shopNumber);
    FetchedPage record = pages_.Fetch(
        baseUrl_ + std::string(kStoreLocatorPath) + "?shopId=" + encodedNumber + "&locale=ja",
        PageKind::Json);
    if (record.Stopped()) return ShopRead::Stopped;
    ReadShopRecord(std::move(record.page), row);
    row[kShopId] = shopNumber;
    row[kDetailPage] = baseUrl_ + std::string(kDetailPagePath) + encodedNumber;
    return ShopRead::Read;
  }

 private:
  std::string baseUrl_;
  PageSource& pages_;
  text::TextList shopNumbers_;
  std::size_t next_ = 0;
};

}  // namespace

const Collector kCollector{
    .shopName = "auショップ", .defaultBaseUrl = "https://www.au.com",
    .columns = kColumns, .listShops = ListingOf<AuListing>, .roles = kRoles};

}  // namespace corvane::au

// The pages of a prefecture are fetched as the run reads its shops: list page 1 when the
// prefecture is listed, then each shop's detail page when that shop is read, and list
// page N (N >= 2) only when the shops of the earlier pages are used up before the count
// page 1 states is reached. Every page is followed by the run's pause.
#include "collectors/docomo/docomo_collector.h"

#include <cstddef>
#include <vector>

#include "collectors/docomo/docomo_columns.h"
#include "collectors/docomo/docomo_list.h"
#include "collectors/docomo/docomo_shop.h"
#include "common/url.h"
#include "run/prefectures.h"

namespace corvane::docomo {

namespace {

class DocomoListing : public ShopListing {
 public:
  DocomoListing(const std::string& baseUrl, int prefecture, PageSource& pages)
      : baseUrl_(baseUrl), prefectureCode_(PrefectureCode(prefecture)), pages_(pages) {
    const text::TextList items = text::FirstLineItems(FetchListPage().page);
    count_ = ReadShopCount(items);
    if (count_ < 1) return;
    lastPage_ = (count_ - 1) / kShopsPerPage + 1;
    shops_ = ReadListedShops(items, gathered_);
  }

  int StatedCount() const override { return count_; }

  // The shop's line holds what the list says of it and what its detail page gives; it
  // is made also when the page cannot be fetched.
  ShopRead ReadNextShop(Row& row) override {
    while (next_ == shops_.size()) {
      const ShopRead listRead = ReadNextListPage();
      if (listRead != ShopRead::Read) return listRead;
    }
    const ListedShop& shop = shops_[next_++];
    // The code comes from the carrier's answer: encoded, it stays one segment of the
    // path whatever it holds.
    const std::string url =
        baseUrl_ + "/shop_detail/" + url::EncodeComponent(shop.code) + "/index.html";
    const FetchedPage detail = pages_.Fetch(url, PageKind::Html);
    if (detail.Stopped()) return ShopRead::Stopped;
    ReadShopPage(detail.page, row);
    row[kShopId] = shop.code;
    row[kPostalCode] = shop.postalCode;
    row[kFax] = shop.faxNumber;
    row[kPageUrl] = url;
    return ShopRead::Read;
  }

 private:
  // List page page_.
  FetchedPage FetchListPage() {
    return pages_.Fetch(baseUrl_ + "/api/shopsearch/shoplist?limit=10&prefCode=" +
                            prefectureCode_ + "&page=" + std::to_string(page_),
                        PageKind::Json);
  }

  // Moves on to the next list page, up to the last one the count asks for: Read when it
  // did. A page without items ends the list; one with items but no shop gives an empty
  // list of shops, and ten such pages in a row end the list too, or a count far above
  // the shops listed would have page after page asked for. The values being gathered
  // carry over from one page to the next.
  ShopRead ReadNextListPage() {
    if (page_ >= lastPage_) return ShopRead::ListEnded;
    ++page_;
    const FetchedPage list = FetchListPage();
    if (list.Stopped()) return ShopRead::Stopped;
    const text::TextList items = text::FirstLineItems(list.page);
    if (items.empty()) {
      lastPage_ = page_;
      return ShopRead::ListEnded;
    }
    shops_ = ReadListedShops(items, gathered_);
    next_ = 0;
    pagesWithoutAShop_ = shops_.empty() ? pagesWithoutAShop_ + 1 : 0;
    if (pagesWithoutAShop_ == kPagesWithoutAShopEndingTheList) {
      lastPage_ = page_;
      return ShopRead::ListEnded;
    }
    return ShopRead::Read;
  }

  static constexpr int kPagesWithoutAShopEndingTheList = 10;

  const std::string baseUrl_;
  const std::string prefectureCode_;  // "01" to "47"
  PageSource& pages_;
  int count_ = 0;
  int page_ = 1;      // the list page shops_ comes from
  int lastPage_ = 0;  // the last list page to ask for
  int pagesWithoutAShop_ = 0;  // in a row, up to page_
  ListedShop gathered_;
  std::vector<ListedShop> shops_;
  std::size_t next_ = 0;  // the index in shops_ of the next shop to read
};

}  // namespace

const Collector kCollector{
    .shopName = "ドコモショップ", .defaultBaseUrl = "https://shop.smt.docomo.ne.jp",
    .columns = kColumns, .listShops = ListingOf<DocomoListing>, .roles = kRoles};

}  // namespace corvane::docomo

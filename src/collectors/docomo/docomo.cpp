// docomo's shop list: the list interface answers ten shops a page as JSON on one line.
// The line is not parsed as JSON; it is cut into items at commas and the items are
// searched for a few member names:
//
//   {"total":25,"shops":[{"k":"1234567","add_shop_code":"...","post_code":"100-0001",
//    ...,"fax_number":"03-0000-0000",...},{...}]}
//
// The item just before "add_shop_code" holds the shop's code, "post_code" and
// "fax_number" are followed by their values, and "fax_number" completes a shop.
#include "collectors/docomo/docomo.h"

#include <string_view>

#include "common/codepage.h"
#include "common/text.h"
#include "run/worker.h"

namespace corvane {

namespace {

constexpr int kShopsPerPage = 10;

std::string ListPageUrl(TMyThread& thread, const std::string& prefectureCode, int page) {
  return thread.BaseUrl() + "/api/shopsearch/shoplist?limit=10&prefCode=" + prefectureCode +
         "&page=" + std::to_string(page);
}

// The items of a list page: its first line, trimmed, cut at commas. None when the
// download brought no line.
text::TextList FetchListItems(TMyThread& thread, const std::string& url) {
  const text::TextList lines = thread.FetchPage(url, true);
  if (lines.empty()) return {};
  return text::SplitQuotedItems(text::Trim(lines[0]));
}

// The number of shops of the prefecture: the value of the first item that begins with
// {"to, e.g. {"total":25 gives 25; 0 when there is no such item or no number in it.
int ReadShopCount(TMyThread& thread, const text::TextList& items) {
  for (const std::string& item : items) {
    const std::string trimmed = text::Trim(item);
    if (text::StartsWith(trimmed, "{\"to")) {
      const std::size_t colon = text::Find(trimmed, ":");
      if (colon == text::npos) return 0;
      return text::ToInteger(text::Trim(text::Remove(trimmed.substr(colon + 1), ",")));
    }
    if (thread.Terminated()) return 0;
  }
  return 0;
}

// The shop code from the item before "add_shop_code", e.g. :[{"k":"1234567" or
// {"k":"7654321", with "00" appended; empty when the item holds no colon.
std::string ReadShopCode(const std::string& item) {
  const std::string value = text::Remove(text::Utf8ToShiftJis(text::Trim(item)), ":[");
  const std::size_t colon = text::Find(value, ":");
  if (colon == text::npos) return {};
  return text::Trim(text::Remove(value.substr(colon + 1), "\"")) + "00";
}

// A member's value from the item after its name, e.g. :"100-0001" gives 100-0001.
std::string ReadMemberValue(const std::string& item) {
  const std::string value = text::Utf8ToShiftJis(text::Trim(item));
  return text::Trim(text::Remove(text::Remove(value, ":"), "\""));
}

bool PrefectureDone(TMyThread& thread) {
  const RunState& state = thread.State();
  return state.ShopDone >= state.ShopTotal || thread.Terminated();
}

}  // namespace

void CollectDocomo(TMyThread& thread) {
  static const std::string kPostalMark = codepage::Sjis("〒");

  RunState& state = thread.State();
  state.ShopDone = 0;
  state.ShopTotal = 0;
  const std::string prefectureCode = state.PrefectureCodes.at(state.PrefectureIndex);

  text::TextList items = FetchListItems(thread, ListPageUrl(thread, prefectureCode, 1));
  state.ShopTotal = ReadShopCount(thread, items);
  if (state.ShopTotal < 1 || thread.Terminated()) {
    thread.ShowStatus();
    return;
  }

  std::string shopCode;
  std::string postalCode;
  std::string faxNumber;
  const int pages = (state.ShopTotal - 1) / kShopsPerPage + 1;
  for (int page = 1; page <= pages; ++page) {
    if (page >= 2) {
      items = FetchListItems(thread, ListPageUrl(thread, prefectureCode, page));
      if (items.empty()) return;
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string name = text::Trim(items[i]);
      const bool hasValue = i + 1 < items.size();
      if (name == "add_shop_code") {
        shopCode.clear();
        postalCode.clear();
        faxNumber.clear();
        if (i > 0) shopCode = ReadShopCode(items[i - 1]);
      } else if (name == "post_code" && hasValue) {
        const std::string postal = ReadMemberValue(items[i + 1]);
        if (!postal.empty()) postalCode = kPostalMark + postal;
      } else if (name == "fax_number" && hasValue) {
        faxNumber = ReadMemberValue(items[i + 1]);
        CollectDocomoShop(thread, shopCode, postalCode, faxNumber);
        ++state.ShopDone;
        thread.ShowStatus();
      }
      if (PrefectureDone(thread)) break;
    }
    if (PrefectureDone(thread)) return;
  }
}

}  // namespace corvane

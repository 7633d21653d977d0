#include "collectors/softbank/softbank.h"

#include <string>
#include <string_view>

#include "collectors/softbank/softbank_items.h"
#include "common/text.h"
#include "run/prefectures.h"
#include "run/worker.h"

namespace corvane {

namespace {

constexpr std::string_view kSearchPath = "/shop/d/system/v1/api/shop-search/?keyword=";
// Everything behind the keyword is the same for every prefecture; the service ranks by
// distance from a fixed point and answers up to 1000 shops at once.
constexpr std::string_view kSearchQueryTail =
    "&type=place&sort=1&appleWatch=0&spadv=0&hikariadv=0&repair=0&nearStation=0"
    "&parking=0&kids=0&barrierFreeEntrance=0&results=1000&lat=34.6937481"
    "&lon=135.5021556&dist=2";

// The item that opens a shop, and the start of the item that precedes the shop count.
constexpr std::string_view kShopStartKey = "tel";
constexpr std::string_view kCountKeyPrefix = "item_";

bool IsKeywordByteKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!$'()*-.@_").find(static_cast<char>(c)) != std::string_view::npos;
}

// The search keyword, as the service reads it from a form: the UTF-8 bytes of the
// name, letters, digits and !$'()*-.@_ as they are, a blank as "+", every other byte as
// "%" and two upper-case hexadecimal digits.
std::string EncodeKeyword(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string keyword;
  for (const unsigned char c : utf8) {
    if (IsKeywordByteKept(c)) {
      keyword += static_cast<char>(c);
    } else if (c == ' ') {
      keyword += '+';
    } else {
      keyword += '%';
      keyword += kHex[c >> 4];
      keyword += kHex[c & 0x0F];
    }
  }
  return keyword;
}

std::string SearchUrl(const std::string& baseUrl, std::string_view prefectureUtf8) {
  std::string url = baseUrl;
  url += kSearchPath;
  url += EncodeKeyword(prefectureUtf8);
  url += kSearchQueryTail;
  return url;
}

// The items of the search answer: its first line, trimmed and cut at commas; none
// without an answer. The answer is one line of JSON (1.35 MB for 1,000 shops) that
// writes every non-ASCII character as a "\u" escape, so it is read as it is, without a
// change of code page; the file's lines are released as soon as the items are cut.
text::TextList SearchItems(TMyThread& thread, const std::string& url) {
  const text::TextList lines = thread.FetchPage(url, true);
  if (lines.empty()) return {};
  return text::SplitQuotedItems(text::TrimView(lines.front()));
}

// The shop count: the value item behind the first item that begins with "item_"; 0
// without such an item, without a value behind it, or when the run is asked to stop
// before one is found.
int ReadShopCount(TMyThread& thread, const text::TextList& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (text::StartsWith(text::TrimView(items[i]), kCountKeyPrefix)) {
      return i + 1 < items.size() ? text::ToInteger(softbank::PlainValue(items[i + 1])) : 0;
    }
    if (thread.Terminated()) break;
  }
  return 0;
}

}  // namespace

void CollectSoftBank(TMyThread& thread) {
  RunState& state = thread.State();
  state.ShopDone = 0;
  state.ShopTotal = 0;
  state.PrefectureName.clear();

  // The prefecture list holds the names in code order; an unusable code searches with
  // an empty keyword.
  std::string_view prefectureUtf8;
  if (state.PrefectureIndex >= 0 &&
      state.PrefectureIndex < static_cast<int>(state.PrefectureCodes.size())) {
    const int code = text::ToInteger(state.PrefectureCodes[state.PrefectureIndex]);
    if (code >= 1 && code <= kPrefectureCount) {
      state.PrefectureName = PrefectureName(code);
      prefectureUtf8 = PrefectureNameUtf8(code);
    }
  }

  const text::TextList items =
      SearchItems(thread, SearchUrl(thread.BaseUrl(), prefectureUtf8));
  if (items.empty()) {
    thread.ShowStatus();
    return;
  }

  state.ShopTotal = ReadShopCount(thread, items);
  if (state.ShopTotal <= 0 || thread.Terminated()) {
    thread.ShowStatus();
    return;
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + 1 < items.size() && text::TrimView(items[i]) == kShopStartKey) {
      BuildSoftBankRecord(thread, i, items);
      ++state.ShopDone;
      thread.ShowStatus();
    }
    if (state.ShopDone >= state.ShopTotal || thread.Terminated()) break;
  }
}

}  // namespace corvane

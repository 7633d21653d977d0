// The docomo list page: the count page 1 states and the shops each page lists.
#include <gtest/gtest.h>

#include "collectors/docomo/docomo_list.h"
#include "fake_docomo.h"

namespace corvane::testing {
namespace {

using docomo::ListedShop;

// A list page's items, as the collector cuts its answer.
text::TextList Items(const std::string& page) {
  return text::FirstLineItems(text::Page(page));
}

// The shops listed by `pages` read one after the other, the values being gathered
// carried from each page to the next.
std::vector<ListedShop> ShopsOf(const std::vector<std::string>& pages) {
  ListedShop gathered;
  std::vector<ListedShop> shops;
  for (const std::string& page : pages) {
    for (ListedShop& shop : docomo::ReadListedShops(Items(page), gathered)) {
      shops.push_back(std::move(shop));
    }
  }
  return shops;
}

// A listed shop from UTF-8 values.
ListedShop Listed(const std::string& code, const std::string& postalCode,
                  const std::string& faxNumber) {
  return {Sj(code), Sj(postalCode), Sj(faxNumber)};
}

// One shop, complete with a code, a postal code and a fax number.
const std::string kOneShop = R"("shops":[{"shop_code":"1234567","add_shop_code":"1234567",)"
                             R"("post_code":"100-0001","fax_number":"03-0000-0000","x":1}]})";

TEST(DocomoListCount, IsTheNumberAfterTheFirstColonOfTheFirstTotalItem) {
  struct Case {
    const char* what;
    std::string page;
    int count;
  };
  const Case cases[] = {
      {"a count", "{\"total\":1," + kOneShop, 1},
      {"blanks around the number", "{\"total\": 1 ," + kOneShop, 1},
      {"any item beginning with {\"to", "  {\"totalCount\":1," + kOneShop, 1},
      {"a count of 0", "{\"total\":0," + kOneShop, 0},
      {"a count in quotes", "{\"total\":\"1\"," + kOneShop, 0},
      {"a negative count", "{\"total\":-1," + kOneShop, -1},
      {"a count with a fraction", "{\"total\":1.0," + kOneShop, 0},
      {"a count item without a colon", "{\"total\"," + kOneShop, 0},
      {"no count item", "{\"count\":1," + kOneShop, 0},
      {"the count item not first in its object", "{\"status\":\"ok\",\"total\":1," + kOneShop, 0},
      {"an empty answer", "", 0},
      {"the count on the second line", "\n{\"total\":1," + kOneShop, 0},
      {"an error page", "<html><body>Not Found</body></html>\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(docomo::ReadShopCount(Items(c.page)), c.count);
  }
}

// A list of one shop whose members are written out, for the forms of each member.
std::string OneShopList(const std::string& members) {
  return "{\"total\":1,\"shops\":" + members + "}\n";
}

TEST(DocomoListShops, TakeTheCodeFromTheItemBeforeAddShopCode) {
  struct Case {
    const char* list;
    const char* code;
  };
  const Case cases[] = {
      // The list's opening bracket shares the item with the code.
      {R"([{"k":"1234567","add_shop_code":"x","fax_number":"","z":0}])", "123456700"},
      // A later shop's item begins with its object's brace.
      {R"([{"a":1},{"k":"7654321","add_shop_code":"x","fax_number":"","z":0}])", "765432100"},
      {R"([{"k": " 1234567 " ,"add_shop_code":"x","fax_number":"","z":0}])", "123456700"},
      // The value is all that follows the first colon.
      {R"([{"k":"12:34","add_shop_code":"x","fax_number":"","z":0}])", "12:3400"},
      // No colon: no code.
      {R"(["1234567","add_shop_code":"x","fax_number":"","z":0}])", ""},
      // Decoded from UTF-8.
      {R"([{"k":"東京","add_shop_code":"x","fax_number":"","z":0}])", "東京00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(ShopsOf({OneShopList(c.list)}), std::vector{Listed(c.code, "", "")});
  }
}

TEST(DocomoListShops, TakeThePostalCodeAndFaxNumberFromTheItemsAfterTheirNames) {
  struct Case {
    const char* members;  // of the one shop, after its code
    const char* postalCode;
    const char* fax;
  };
  const Case cases[] = {
      {R"("post_code":"100-0001","fax_number":"03-1111-2222","z":0)", "〒100-0001", "03-1111-2222"},
      {R"("post_code":"","fax_number":"03-1111-2222","z":0)", "", "03-1111-2222"},
      {R"("post_code": " 100-0001 ","fax_number":" 03-1111-2222 ","z":0)", "〒100-0001",
       "03-1111-2222"},
      {R"("fax_number":"","z":0)", "", ""},
      // An empty postal code does not clear one read before it.
      {R"("post_code":"100-0001","post_code":"","fax_number":"","z":0)", "〒100-0001", ""},
      // Colons are removed from the value, not only the one before it.
      {R"("post_code":"100:0001","fax_number":"03:1111","z":0)", "〒1000001", "031111"},
      // Values are decoded from UTF-8.
      {R"("post_code":"１００-０００１","fax_number":"なし","z":0)", "〒１００-０００１", "なし"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    const std::string list = std::string(R"([{"k":"1234567","add_shop_code":"x",)") + c.members + "}]";
    EXPECT_EQ(ShopsOf({OneShopList(list)}), std::vector{Listed("123456700", c.postalCode, c.fax)});
  }
}

TEST(DocomoListShops, AFaxNumberWithItsValueCompletesEachShop) {
  std::vector<ListPageShop> withoutFax = NumberedShops(1000001, 3);
  withoutFax[1].hasFaxNumber = false;
  struct Case {
    const char* what;
    std::vector<std::string> pages;
    std::vector<ListedShop> shops;
  };
  const Case cases[] = {
      {"shops of a page", {ListPage(2, NumberedShops(1000001, 2))},
       {Listed("100000100", "〒100-0001", "03-0000-0000"),
        Listed("100000200", "〒100-0001", "03-0000-0000")}},
      {"the count's item does not count as a shop", {"{\"total\":1," + kOneShop},
       {Listed("123456700", "〒100-0001", "03-0000-0000")}},
      {"values of one shop do not reach the next",
       {R"({"total":2,"shops":[{"k":"1111111","add_shop_code":"x","post_code":"100-0001",)"
        R"("fax_number":"03-1","z":0},{"k":"2222222","add_shop_code":"x","fax_number":"","z":0}]})"},
       {Listed("111111100", "〒100-0001", "03-1"), Listed("222222200", "", "")}},
      {"a shop without fax number is not listed", {ListPage(2, withoutFax)},
       {Listed("100000100", "〒100-0001", "03-0000-0000"),
        Listed("100000300", "〒100-0001", "03-0000-0000")}},
      {"a fax number without a value item completes no shop",
       {R"({"total":1,"shops":[{"k":"1234567","add_shop_code":"x","post_code":"1","fax_number")"},
       {}},
      {"values stay until the next add_shop_code",
       {R"({"total":2,"shops":[{"k":"1111111","add_shop_code":"x","post_code":"100-0001",)"
        R"("fax_number":"03-1","fax_number":"03-2","z":0}]})"},
       {Listed("111111100", "〒100-0001", "03-1"), Listed("111111100", "〒100-0001", "03-2")}},
      {"values carry over to the next page",
       {R"({"total":2,"shops":[{"k":"1111111","add_shop_code":"x","post_code":"100-0001",)"
        R"("fax_number":"03-1","post_code":"100-0002","z":0}]})",
        R"({"total":2,"shops":[{"k":"2222222","fax_number":"03-2","z":0}]})"},
       {Listed("111111100", "〒100-0001", "03-1"), Listed("111111100", "〒100-0002", "03-2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShopsOf(c.pages), c.shops);
  }
}

}  // namespace
}  // namespace corvane::testing

// The line of a shop read from the members of the search answer: every key, the flags,
// the business hours, the parking, the position and where a shop ends; and the detail
// page that a shop id leads to.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "collectors/softbank/fake_softbank.h"
#include "collectors/softbank/softbank_search.h"
#include "collectors/softbank/softbank_shop.h"

namespace corvane::testing {
namespace {

using namespace softbank;  // the column indices

// Every OneShop answer carries this number, so TelRow holds it in kTel.
constexpr std::string_view kTelNumber = "03-0000-0001";

// One shop without a shop id: a first member, "tel", `members`, and "dist".
std::string OneShop(std::string_view members) {
  // "shop_cd" comes first because the first member of an object stays in the item of its opening
  // brace. Only after it is "tel" read as its own key and opens the shop.
  std::string shop = R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":")" +
                     std::string(kTelNumber) + "\"";
  // Empty members add nothing, giving the tel-only shop of OnlyTel.
  if (!members.empty()) shop += "," + std::string(members);
  // "dist" ends the shop, and the closing brackets close the answer's object and array.
  return shop + R"(,"dist":0.5}]})";
}

// The expected line of that shop.
ShopFields TelRow() { return ShopFields().Set(kTel, std::string(kTelNumber)); }

// Every shop the answer lists, each read into a fresh row up to the next shop's start.
std::vector<Row> ReadShops(std::string_view answer) {
  // The answer is split into items once, and all shops are read from that single list.
  const text::TextList items = Items(answer);
  // Each start is the index where a shop opens, so a shop's items run from its own start up to the
  // next one.
  const std::vector<std::size_t> starts = ShopStarts(items);
  std::vector<Row> rows;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    rows.push_back(FreshRow());
    // A shop stops where the next one starts, and the last shop runs to the end of the items. This
    // bound keeps one shop from taking a later shop's values.
    ReadShop(items, starts[k], k + 1 < starts.size() ? starts[k + 1] : items.size(),
             rows.back());
  }
  // There is one row per start, in the answer's order; an answer with no shop gives no row.
  return rows;
}

// The name becomes the test's suffix; the rows are the expected lines in order.
struct ShopCase {
  std::string name;
  std::string answer;
  std::vector<ShopFields> rows;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ShopCase& c, std::ostream* out) { *out << c.name; }

class SoftBankShop : public ::testing::TestWithParam<ShopCase> {};

TEST_P(SoftBankShop, ReadsTheFieldsOfTheKeys) {
  const ShopCase& c = GetParam();
  // The expected ShopFields go through Sjis before being compared with the Row values that
  // ReadShops gives.
  EXPECT_EQ(ReadShops(c.answer), Sjis(c.rows));
}

// Twelve flag keys, mixing the string "1" and the number 1; FlagsOfOne shows that both count as
// set.
const std::string kAllFlags =
    R"("barrierfree_parking":"1","barrierfree_gate":1,"barrierfree_restroom":"1",)"
    R"("kids_corner":1,"ipad_sales":"1","reserve_item10":"1","reserve_item16":"1",)"
    R"("reserve_item3":"1","reserve_item9":"1","reserve_item5":"1","class_room":"1",)"
    R"("repair_service":"1")";

ShopFields AllFlagsRow() {
  ShopFields row = TelRow();
  // This loop relies on the flag columns running contiguously from kAccessibleParking to
  // kRepairService. The cast is needed because the loop counter is a std::size_t.
  for (std::size_t column = kAccessibleParking; column <= kRepairService; ++column) {
    row.Set(static_cast<ColumnIndex>(column), "有");
  }
  return row;
}

// Hours of three days; "fri" is closed or open as given.
std::string Hours(std::string_view tuesday, std::string_view friday) {
  // "mon" is always open, and the cases vary "tue" and "fri". An open "fri" replaces "tue", and a
  // day whose "open" is empty leaves the other day's hours standing.
  return R"("hours":{"mon":{"open":"09:00\uff5e18:00","last":"17:30"},"tue":)" +
         std::string(tuesday) + R"(,"fri":)" + std::string(friday) + "}";
}

// These cases read shops directly, with no run and no fetch. A flag matches on its key from the
// eighth character on, so "1234567free_pa" sets kAccessibleParking. Parking joins the
// "reserve_item7" count, "台", and 有料 or 無料 from "reserve_item6"; a free count of "0" gives 無し. A
// "last_" value is cut at its blank and kept only with nine or more bytes. In the last case the
// first shop keeps "02}" as its fax, and the second shop alone gets the kids corner.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftBankShop,
    ::testing::Values(
        ShopCase{"OnlyTel", OneShop(""), {TelRow()}},
        ShopCase{"TelFollowedByFaxIsTel",
                 OneShop(R"("fax":"03-0000-0002","telfax":"03-0000-0003")"),
                 {ShopFields().Set(kTel, "03-0000-0003").Set(kFax, "03-0000-0002")}},
        ShopCase{"FlagsOfOne", OneShop(kAllFlags), {AllFlagsRow()}},
        ShopCase{"FlagsOtherThanOne",
                 OneShop(R"("barrierfree_parking":"0","barrierfree_gate":"true",)"
                         R"("barrierfree_restroom":"2","kids_corner":"","ipad_sales":"11",)"
                         R"("reserve_item10":0,"reserve_item16":null,"reserve_item3":"yes",)"
                         R"("reserve_item9":"01","reserve_item5":"1.0","class_room":" ",)"
                         R"("repair_service":"-1")"),
                 {TelRow()}},
        ShopCase{"FlagsByTheirEighthCharacter",
                 OneShop(R"("1234567free_pa":"1","reserve_item10":"1","abcdefg_item3x":"1",)"
                         R"("abcdefg_item9":"1","abcdefg_item5":"1")"),
                 {TelRow()
                      .Set(kAccessibleParking, "有")
                      .Set(kAppleWatch, "有")
                      .Set(kYmobile, "有")
                      .Set(kSmartphoneAdviser, "有")
                      .Set(kFibreCrew, "有")}},
        ShopCase{"KeysTooShortOrMisplacedForTheEighthCharacter",
                 OneShop(R"("free_parking":"1","xfree_ga":"1","123456free_re":"1",)"
                         R"("reserve_item1":"1","reserve_item":"1","_item16":"1")"),
                 {TelRow()}},
        ShopCase{"ParkingFree",
                 OneShop(R"("reserve_item6":"0","reserve_item7":"3")"),
                 {TelRow().Set(kParking, "3台 無料")}},
        ShopCase{"ParkingCharged",
                 OneShop(R"("reserve_item6":"1","reserve_item7":"3")"),
                 {TelRow().Set(kParking, "3台 有料")}},
        ShopCase{"ParkingNone",
                 OneShop(R"("reserve_item6":"0","reserve_item7":"0")"),
                 {TelRow().Set(kParking, "無し")}},
        ShopCase{"ParkingCountEmpty",
                 OneShop(R"("reserve_item6":"1","reserve_item7":"")"),
                 {TelRow().Set(kParking, "台 有料")}},
        ShopCase{"ParkingCountEmptyFree",
                 OneShop(R"("reserve_item6":"0","reserve_item7":"")"),
                 {TelRow().Set(kParking, "台 無料")}},
        ShopCase{"HoursFridayClosedKeepsTuesday",
                 OneShop(Hours(R"({"open":"10:00\uff5e19:00","last":"18:30"})",
                               R"({"open":"","last":"00:00"})")),
                 {TelRow().Set(kHours, "10:00～19:00 最終受付18:30")}},
        ShopCase{"HoursBothOpenTakesFriday",
                 OneShop(Hours(R"({"open":"10:00\uff5e19:00","last":"18:30"})",
                               R"({"open":"11:00\uFF5E20:00","last":"19:30"})")),
                 {TelRow().Set(kHours, "11:00～20:00 最終受付19:30")}},
        ShopCase{"HoursTuesdayClosedTakesFriday",
                 OneShop(Hours(R"({"open":"","last":"00:00"})",
                               R"({"open":"11:00\uff5e20:00","last":"19:30"})")),
                 {TelRow().Set(kHours, "11:00～20:00 最終受付19:30")}},
        ShopCase{"HoursOfOtherDaysAreNotRead",
                 OneShop(R"("hours":{"mon":{"open":"09:00\uff5e18:00","last":"17:30"},)"
                         R"("wed":{"open":"09:00\uff5e18:00","last":"17:30"}})"),
                 {TelRow()}},
        ShopCase{"HoursWithoutAnObjectKeepOnlyTheLastReception",
                 OneShop(R"("tue":"open","last":"18:00")"),
                 {TelRow().Set(kHours, "最終受付18:00")}},
        ShopCase{
            "HoursCutOffByTheEndOfTheAnswer",
            R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":"01","tue":{"open":"10:00"})",
            {ShopFields().Set(kTel, "01")}},
        ShopCase{"EscapedKanaAndCompany",
                 OneShop(R"("sort_name":"\u30bd\u30d5\u30c8\u30d0\u30f3\u30af",)"
                         R"("spare7":"\u682a\u5f0f\u4f1a\u793e")"),
                 {TelRow().Set(kNameKana, "ソフトバンク").Set(kCompany, "株式会社")}},
        ShopCase{"EscapedKanaAsTheLastMemberOfAnObject",
                 OneShop(R"("names":{"kanji":"x","sort_kana":"\u30a2\u30a4"})"),
                 {TelRow().Set(kNameKana, "アイ")}},
        ShopCase{"Position",
                 OneShop(R"("geo":{"lat":35.6812,"lon":139.7671})"),
                 {TelRow().Set(kLatitude, "35.6812").Set(kLongitude, "139.7671")}},
        ShopCase{"PositionNotAnObject", OneShop(R"("geo":"35.6812")"), {TelRow()}},
        ShopCase{"LastValueCutAtTheBlank",
                 OneShop(R"("last_update":"2019-04-01 10:00:00")"),
                 {TelRow().Set(kDetailPageOrUpdate, "2019-04-01")}},
        ShopCase{"LastValueOfNineBytes",
                 OneShop(R"("last_update":"2019-4-01")"),
                 {TelRow().Set(kDetailPageOrUpdate, "2019-4-01")}},
        ShopCase{"LastValueOfEightBytes", OneShop(R"("last_update":"2019-4-1 10:00")"), {TelRow()}},
        ShopCase{"LastValueEndsTheShop",
                 OneShop(R"("last_update":null,"fax":"03-0000-0002")"),
                 {TelRow()}},
        ShopCase{
            "DistEndsTheShop",
            R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":"01","dist":0.5,"fax":"02"}]})",
            {ShopFields().Set(kTel, "01")}},
        // The fax closes its shop's object, and its value keeps the brace; the shop ends
        // where the next one starts and takes none of its values.
        ShopCase{"ShopWithoutEndStopsAtTheNext",
                 R"({"status":"OK","item_count":2,"items":[{"shop_cd":"S","tel":"01","fax":"02"},)"
                 R"({"shop_cd":"T","tel":"03","kids_corner":"1","dist":0.5}]})",
                 {ShopFields().Set(kTel, "01").Set(kFax, "02}"),
                  ShopFields().Set(kTel, "03").Set(kKidsCorner, "有")}}),
    [](const ::testing::TestParamInfo<ShopCase>& info) { return info.param.name; });

// A shop without an id is written as the answer gives it, without a detail page.
TEST(SoftBankShopTest, ShopWithoutIdAsksForNoDetailPage) {
  // A shop without an id asks for no detail page, so the cut "last_update" stays in
  // kDetailPageOrUpdate.
  FakeSoftBank service(OneShop(R"("last_update":"2019-04-01 10:00:00")"));
  const CollectedRun run = RunSoftBank(service);

  EXPECT_EQ(run.csv, Csv({TelRow().Set(kDetailPageOrUpdate, "2019-04-01")}));
  EXPECT_EQ(service.Targets(), std::vector<std::string>{TokyoSearchTarget()});
}

// The detail page's address replaces whatever "last_" held.
TEST(SoftBankShopTest, ShopIdGivesTheDetailPageAddress) {
  // The detail page's h1 becomes kName, and the page address replaces the cut "last_update".
  FakeSoftBank service(OneShop(R"("shop_id":"12345","last_update":"2019-04-01 10:00:00")"),
                       {{"12345", "<h1>Shop 12345</h1>\n"}});
  const CollectedRun run = RunSoftBank(service);

  const std::string detail = service.BaseUrl() + "/shop/search/detail/12345/";
  EXPECT_EQ(run.csv, Csv({TelRow()
                              .Set(kShopId, "12345")
                              .Set(kName, "Shop 12345")
                              .Set(kDetailPageOrUpdate, detail)}));
  // The search comes first and the detail page second, addressed by the shop id.
  EXPECT_EQ(service.Targets(),
            (std::vector<std::string>{TokyoSearchTarget(), "/shop/search/detail/12345/"}));
}

// The shop id comes from the service; in the address it is percent-encoded, so it can
// neither leave the detail path nor add a query or fragment.
TEST(SoftBankShopTest, HostileShopIdIsPercentEncodedInThePath) {
  // Each "." becomes %2E, "/" becomes %2F, "?" "=" "&" "#" become %3F %3D %26 %23, the blank
  // becomes %20, and the backslash becomes %5C. The existing "%2F" has its "%" encoded as %25,
  // giving %252F.
  const std::string id = R"(../..%2Fadmin?x=1&y=2#f. b\)";
  const std::string encoded = "%2E%2E%2F%2E%2E%252Fadmin%3Fx%3D1%26y%3D2%23f%2E%20b%5C";
  // The detail page is keyed by the raw id, so "Found" comes back only if the encoded path decodes
  // back to that id.
  FakeSoftBank service(OneShop(R"("shop_id":")" + id + "\""), {{id, "<h1>Found</h1>\n"}});
  const CollectedRun run = RunSoftBank(service);

  ASSERT_EQ(service.Targets().size(), 2u);
  EXPECT_EQ(service.Targets()[1], "/shop/search/detail/" + encoded + "/");
  // kShopId keeps the raw id, while the address in kDetailPageOrUpdate carries the encoded one.
  EXPECT_EQ(run.csv, Csv({TelRow()
                              .Set(kShopId, id)
                              .Set(kName, "Found")
                              .Set(kDetailPageOrUpdate,
                                   service.BaseUrl() + "/shop/search/detail/" + encoded + "/")}));
}

}  // namespace
}  // namespace corvane::testing

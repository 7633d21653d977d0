// The line of a shop built from the members of the search answer: every key, the
// flags, the business hours, the parking, the position and where a shop ends.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "collectors/softbank/fake_softbank.h"

namespace corvane::testing {
namespace {

// Every OneShop answer carries this number, so every expected row starts from column 5 holding it.
constexpr std::string_view kTel = "03-0000-0001";

// One shop without a shop id: a first member, "tel", `members`, and "dist".
std::string OneShop(std::string_view members) {
  // "shop_cd" comes first because the first member of an object stays in the item of its opening
  // brace. Only then is "tel" read as a key of its own and opens the shop.
  std::string shop =
      R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":")" + std::string(kTel) + "\"";
  // With empty members nothing is added, so OneShop("") gives the tel-only shop of the OnlyTel
  // case.
  if (!members.empty()) shop += "," + std::string(members);
  // "dist" ends the shop (see DistEndsTheShop), so every member under test sits between "tel" and
  // it.
  return shop + R"(,"dist":0.5}]})";
}

// The expected line of that shop.
Row TelRow() { return Row().Set(5, std::string(kTel)); }

// The name becomes the test's suffix. The rows are the expected lines in order, one per shop the
// run writes.
struct RecordCase {
  std::string name;
  std::string answer;
  std::vector<Row> rows;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class SoftBankRecord : public ::testing::TestWithParam<RecordCase> {};

// Each case goes through a whole carrier run against the fake, so the search, the reading and the
// CSV writing are all covered together.
TEST_P(SoftBankRecord, WritesTheFieldsOfTheKeys) {
  const RecordCase& c = GetParam();
  FakeSoftBank service(c.answer);
  const CollectedRun run = RunCarrier(Carrier::SoftBank, service.BaseUrl());

  EXPECT_EQ(run.csv, Csv(c.rows));
  // None of these answers gives a "shop_id", so only the search itself is fetched.
  EXPECT_EQ(service.Targets().size(), 1u) << "a shop without an id has no detail page";
}

// Twelve flag keys, mixing the string "1" and the number 1. FlagsOfOne shows that both forms count
// as set.
const std::string kAllFlags =
    R"("barrierfree_parking":"1","barrierfree_gate":1,"barrierfree_restroom":"1",)"
    R"("kids_corner":1,"ipad_sales":"1","reserve_item10":"1","reserve_item16":"1",)"
    R"("reserve_item3":"1","reserve_item9":"1","reserve_item5":"1","class_room":"1",)"
    R"("repair_service":"1")";

Row AllFlagsRow() {
  Row row = TelRow();
  // Columns 13 through 24 are twelve columns, one for each key in kAllFlags.
  for (int field = 13; field <= 24; ++field) row.Set(field, "有");
  return row;
}

// Hours of three days; "fri" is closed or open as given.
std::string Hours(std::string_view tuesday, std::string_view friday) {
  // "mon" is always open, and the cases vary "tue" and "fri". An open "fri" replaces "tue", and a
  // day whose "open" is empty leaves the other day's hours standing.
  return R"("hours":{"mon":{"open":"09:00\uff5e18:00","last":"17:30"},"tue":)" +
         std::string(tuesday) + R"(,"fri":)" + std::string(friday) + "}";
}

// Flags match on the key from its eighth character on: "1234567free_pa" sets column 13 like
// "barrierfree_parking", and "abcdefg_item3x" sets column 20 like "reserve_item3". A key without
// that piece at that place sets nothing. Parking is "台" plus the "reserve_item7" count, followed
// by 有料 when "reserve_item6" is "1" and 無料 otherwise; a free count of "0" gives 無し. A "last_"
// value is cut at its blank and kept only when at least nine bytes remain. A null "last_" value
// ends the shop, so the fax after it is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftBankRecord,
    ::testing::Values(
        RecordCase{"OnlyTel", OneShop(""), {TelRow()}},
        RecordCase{"TelFollowedByFaxIsTel",
                   OneShop(R"("fax":"03-0000-0002","telfax":"03-0000-0003")"),
                   {Row().Set(5, "03-0000-0003").Set(6, "03-0000-0002")}},
        RecordCase{"FlagsOfOne", OneShop(kAllFlags), {AllFlagsRow()}},
        RecordCase{"FlagsOtherThanOne",
                   OneShop(R"("barrierfree_parking":"0","barrierfree_gate":"true",)"
                           R"("barrierfree_restroom":"2","kids_corner":"","ipad_sales":"11",)"
                           R"("reserve_item10":0,"reserve_item16":null,"reserve_item3":"yes",)"
                           R"("reserve_item9":"01","reserve_item5":"1.0","class_room":" ",)"
                           R"("repair_service":"-1")"),
                   {TelRow()}},
        RecordCase{
            "FlagsByTheirEighthCharacter",
            OneShop(R"("1234567free_pa":"1","reserve_item10":"1","abcdefg_item3x":"1",)"
                    R"("abcdefg_item9":"1","abcdefg_item5":"1")"),
            {TelRow().Set(13, "有").Set(18, "有").Set(20, "有").Set(21, "有").Set(22, "有")}},
        RecordCase{"KeysTooShortOrMisplacedForTheEighthCharacter",
                   OneShop(R"("free_parking":"1","xfree_ga":"1","123456free_re":"1",)"
                           R"("reserve_item1":"1","reserve_item":"1","_item16":"1")"),
                   {TelRow()}},
        RecordCase{"ParkingFree",
                   OneShop(R"("reserve_item6":"0","reserve_item7":"3")"),
                   {TelRow().Set(12, "3台 無料")}},
        RecordCase{"ParkingCharged",
                   OneShop(R"("reserve_item6":"1","reserve_item7":"3")"),
                   {TelRow().Set(12, "3台 有料")}},
        RecordCase{"ParkingNone",
                   OneShop(R"("reserve_item6":"0","reserve_item7":"0")"),
                   {TelRow().Set(12, "無し")}},
        RecordCase{"ParkingCountEmpty",
                   OneShop(R"("reserve_item6":"1","reserve_item7":"")"),
                   {TelRow().Set(12, "台 有料")}},
        RecordCase{"ParkingCountEmptyFree",
                   OneShop(R"("reserve_item6":"0","reserve_item7":"")"),
                   {TelRow().Set(12, "台 無料")}},
        RecordCase{"HoursFridayClosedKeepsTuesday",
                   OneShop(Hours(R"({"open":"10:00\uff5e19:00","last":"18:30"})",
                                 R"({"open":"","last":"00:00"})")),
                   {TelRow().Set(8, "10:00～19:00 最終受付18:30")}},
        RecordCase{"HoursBothOpenTakesFriday",
                   OneShop(Hours(R"({"open":"10:00\uff5e19:00","last":"18:30"})",
                                 R"({"open":"11:00\uFF5E20:00","last":"19:30"})")),
                   {TelRow().Set(8, "11:00～20:00 最終受付19:30")}},
        RecordCase{"HoursTuesdayClosedTakesFriday",
                   OneShop(Hours(R"({"open":"","last":"00:00"})",
                                 R"({"open":"11:00\uff5e20:00","last":"19:30"})")),
                   {TelRow().Set(8, "11:00～20:00 最終受付19:30")}},
        RecordCase{"HoursOfOtherDaysAreNotRead",
                   OneShop(R"("hours":{"mon":{"open":"09:00\uff5e18:00","last":"17:30"},)"
                           R"("wed":{"open":"09:00\uff5e18:00","last":"17:30"}})"),
                   {TelRow()}},
        RecordCase{"HoursWithoutAnObjectKeepOnlyTheLastReception",
                   OneShop(R"("tue":"open","last":"18:00")"),
                   {TelRow().Set(8, "最終受付18:00")}},
        RecordCase{
            "HoursCutOffByTheEndOfTheAnswer",
            R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":"01","tue":{"open":"10:00"})",
            {Row().Set(5, "01")}},
        RecordCase{"EscapedKanaAndCompany",
                   OneShop(R"("sort_name":"\u30bd\u30d5\u30c8\u30d0\u30f3\u30af",)"
                           R"("spare7":"\u682a\u5f0f\u4f1a\u793e")"),
                   {TelRow().Set(2, "ソフトバンク").Set(11, "株式会社")}},
        RecordCase{"EscapedKanaAsTheLastMemberOfAnObject",
                   OneShop(R"("names":{"kanji":"x","sort_kana":"\u30a2\u30a4"})"),
                   {TelRow().Set(2, "アイ")}},
        RecordCase{"Position",
                   OneShop(R"("geo":{"lat":35.6812,"lon":139.7671})"),
                   {TelRow().Set(25, "35.6812").Set(26, "139.7671")}},
        RecordCase{"PositionNotAnObject", OneShop(R"("geo":"35.6812")"), {TelRow()}},
        RecordCase{"LastValueCutAtTheBlank",
                   OneShop(R"("last_update":"2019-04-01 10:00:00")"),
                   {TelRow().Set(27, "2019-04-01")}},
        RecordCase{"LastValueOfNineBytes",
                   OneShop(R"("last_update":"2019-4-01")"),
                   {TelRow().Set(27, "2019-4-01")}},
        RecordCase{
            "LastValueOfEightBytes", OneShop(R"("last_update":"2019-4-1 10:00")"), {TelRow()}},
        RecordCase{"LastValueEndsTheShop",
                   OneShop(R"("last_update":null,"fax":"03-0000-0002")"),
                   {TelRow()}},
        RecordCase{
            "DistEndsTheShop",
            R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":"01","dist":0.5,"fax":"02"}]})",
            {Row().Set(5, "01")}},
        // The fax closes its shop's object, and its value keeps the brace.
        RecordCase{
            "ShopWithoutEndRunsIntoTheNext",
            R"({"status":"OK","item_count":2,"items":[{"shop_cd":"S","tel":"01","fax":"02"},)"
            R"({"shop_cd":"T","tel":"03","kids_corner":"1","dist":0.5}]})",
            {Row().Set(5, "03").Set(6, "02}").Set(16, "有"), Row().Set(5, "03").Set(16, "有")}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// The detail page's address replaces whatever "last_" held.
TEST(SoftBankRecordTest, ShopIdGivesTheDetailPageAddress) {
  // The shop gives both an id and a "last_update", to show which of the two column 27 keeps.
  FakeSoftBank service(OneShop(R"("shop_id":"12345","last_update":"2019-04-01 10:00:00")"),
                       {{"12345", "<h1>Shop 12345</h1>\n"}});
  const CollectedRun run = RunCarrier(Carrier::SoftBank, service.BaseUrl());

  EXPECT_EQ(run.csv, Csv({TelRow()
                              .Set(0, "12345")
                              .Set(1, "Shop 12345")
                              .Set(27, service.BaseUrl() + "/shop/search/detail/12345/")}));
  // The second target is the detail page, asked for because this shop has an id.
  ASSERT_EQ(service.Targets().size(), 2u);
  EXPECT_EQ(service.Targets()[1], "/shop/search/detail/12345/");
}

// The shop id comes from the service; in the address it is percent-encoded, so it can
// neither leave the detail path nor add a query or fragment.
TEST(SoftBankRecordTest, HostileShopIdIsPercentEncodedInThePath) {
  // Each "." becomes %2E, "/" becomes %2F, "?" "=" "&" "#" become %3F %3D %26 %23, the blank
  // becomes %20, and the backslash becomes %5C. The existing "%2F" has its "%" encoded as %25, so
  // it reads %252F.
  const std::string id = R"(../..%2Fadmin?x=1&y=2#f. b\)";
  const std::string encoded = "%2E%2E%2F%2E%2E%252Fadmin%3Fx%3D1%26y%3D2%23f%2E%20b%5C";
  // The fake's detail page is keyed by the raw id, so it is found only if the encoded path decodes
  // back to that id.
  FakeSoftBank service(OneShop(R"("shop_id":")" + id + "\""), {{id, "<h1>Found</h1>\n"}});
  const CollectedRun run = RunCarrier(Carrier::SoftBank, service.BaseUrl());

  ASSERT_EQ(service.Targets().size(), 2u);
  // The encoded id stays a single path segment between the detail prefix and the closing slash.
  EXPECT_EQ(service.Targets()[1], "/shop/search/detail/" + encoded + "/");
  EXPECT_EQ(run.csv,
            Csv({TelRow()
                     .Set(0, id)
                     .Set(1, "Found")
                     .Set(27, service.BaseUrl() + "/shop/search/detail/" + encoded + "/")}));
}

}  // namespace
}  // namespace corvane::testing

// One au shop: its record from the store locator, the service labels it names, and its
// line in the CSV file.
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collectors/au/au_answers.h"
#include "collectors/au/au_collector.h"
#include "collectors/au/fake_au.h"

namespace corvane::testing {
namespace {

// One case for ExpectRows: a record answer under a name for SCOPED_TRACE, and only the fields that
// should differ from AuRow's starting row.
struct RecordCase {
  const char* name;
  std::string record;  // UTF-8 answer
  // Keyed by au column; an empty map means the record must leave the row exactly as it started, as
  // "an empty answer" expects.
  AuFields fields;     // over the starting values
};

// Reads each record into a starting row, as the run gives a fresh one.
void ExpectRows(const std::vector<RecordCase>& cases) {
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh starting row for each case, because ReadShopRecord writes into the row it is handed,
    // so one case's fields would otherwise carry into the next.
    Row row = AuRow();
    au::ReadShopRecord(text::Page(c.record), row);
    // Whole rows are compared, so a case fails if a field it names is missing or if a column it
    // does not name was changed, such as the closed-day dash.
    EXPECT_EQ(row, AuRow(c.fields));
  }
}

TEST(AuRecord, MembersFillTheirFields) {
  ExpectRows({
      {"shop name", R"({"locale":"ja","storeNameDisp":"auショップ 銀座","end":0})",
       {{au::kName, "auショップ 銀座"}}},
      {"zip code, trimmed", R"({"locale":"ja","zipCode":" 100-0001 ","end":0})",
       {{au::kZipCode, "100-0001"}}},
      {"address parts made half-width, trimmed and joined",
       R"({"locale":"ja","address1":"東京都中央区銀座","address2":"１－２－３　ビル１Ｆ",)"
       R"("addressDetail":"　６‐７階　","end":0})",
       {{au::kAddress, "東京都中央区銀座1-2-3 ビル1Ｆ6-7階"}}},
      {"free call", R"({"locale":"ja","freeCall":"0077-7-111","end":0})",
       {{au::kFreeCall, "0077-7-111"}}},
      {"business hours with an escaped slash kept",
       R"({"locale":"ja","businessHoursStr":"10:00\/19:00","end":0})",
       {{au::kBusinessHours, "10:00\\/19:00"}}},
      {"closed holiday empty, not a dash",
       R"({"locale":"ja","businessHoursStr":"10:00-19:00","closedHoliday":"","end":0})",
       {{au::kBusinessHours, "10:00-19:00"}, {au::kClosedDays, ""}}},
      {"closed holiday cut at its comma",
       R"({"locale":"ja","closedHoliday":"火曜日,水曜日","end":0})", {{au::kClosedDays, "火曜日"}}},
      {"a member beginning with tempora",
       R"({"locale":"ja","temporaryBusinessHours":"12月31日は17:00まで","end":0})",
       {{au::kTemporaryHours, "12月31日は17:00まで"}}},
      {"latitude and longitude",
       R"({"locale":"ja","latitude":"35.6717","longitude":"139.7650","end":0})",
       {{au::kLatitude, "35.6717"}, {au::kLongitude, "139.7650"}}},
      {"latitude and longitude without quotes keep their colon",
       R"({"locale":"ja","latitude":35.6717,"longitude":139.765,"end":0})",
       {{au::kLatitude, ":35.6717"}, {au::kLongitude, ":139.765"}}},
      {"parking places", R"({"locale":"ja","parkingnum":"12","end":0})",
       {{au::kParkingSpaces, "12"}}},
  });
}

// Only the first line is read, and its first member, the one after the brace, is skipped. Names
// must match with case. A first line that is not UTF-8 fills nothing.
TEST(AuRecord, MembersThatAreNotRead) {
  ExpectRows({
      {"no closed holiday: the dash stays", R"({"locale":"ja","zipCode":"100-0001","end":0})",
       {{au::kZipCode, "100-0001"}}},
      {"a member that opens the record",
       R"({"storeNameDisp":"auショップ 銀座","zipCode":"100-0001","end":0})",
       {{au::kZipCode, "100-0001"}}},
      {"names compared with case",
       R"({"locale":"ja","StoreNameDisp":"A","zipcode":"1","Address1":"B","Tempora":"C",)"
       R"("latitudeWgs":"1","parkingNum":"2","end":0})",
       {}},
      {"a member name that is the last item", R"({"locale":"ja","storeNameDisp")", {}},
      {"a first line that is not UTF-8",
       R"({"locale":"ja","storeNameDisp":")" + Sj("銀座") + R"(","end":0})", {}},
      {"members on later lines", "{\n\"locale\":\"ja\",\"storeNameDisp\":\"X\",\"end\":0}", {}},
      {"an empty answer", "", {}},
  });
}

// Services and members write the same row, so whichever comes later in the record decides a shared
// column, as the two closed-day cases show.
TEST(AuRecord, ServicesMarkTheirFields) {
  // "故障受付":false leaves its column alone. The scan stops at キッズコーナー, so 手話サポート after it is never
  // marked.
  ExpectRows({
      {"first pair read, false left alone, scan ends at the kids' corner",
       R"({"locale":"ja","servicesRaw":{"iPhone":true,"iPad 取扱い":true,"故障受付":false,)"
       R"("キッズコーナー":true,"手話サポート":true},"end":0})",
       {{au::kIPhone, "有"}, {au::kIPad, "有"}, {au::kKidsCorner, "有"}}},
      {"labels ignore the case of letters but not the blank",
       R"({"locale":"ja","servicesRaw":{"x":false,"IPAD 取扱い":true,"iPad取扱い":true,)"
       R"("IPHONE・IPAD修理サービス":true},"end":0})",
       {{au::kIPad, "有"}, {au::kRepairService, "有"}}},
      {"true is found with case, anywhere in the value",
       R"({"locale":"ja","servicesRaw":{"x":false,"故障受付":"TRUE","料金収納":"untrue"},"end":0})",
       {{au::kPayments, "有"}}},
      {"labels are trimmed",
       R"({"locale":"ja","servicesRaw":{" iPhone ":true," 料金収納 ":true},"end":0})",
       {{au::kIPhone, "有"}, {au::kPayments, "有"}}},
      {"first pair false",
       R"({"locale":"ja","servicesRaw":{"iPhone":false,"故障受付":true},"end":0})",
       {{au::kFaultReports, "有"}}},
      {"first pair with its label in capitals",
       R"({"locale":"ja","servicesRaw":{"IPHONE":true},"end":0})", {{au::kIPhone, "有"}}},
      {"first pair the kids' corner ends the scan",
       R"({"locale":"ja","servicesRaw":{"キッズコーナー":true,"手話サポート":true},"end":0})",
       {{au::kKidsCorner, "有"}}},
      {"first pair not a service",
       R"({"locale":"ja","servicesRaw":{"Wi-Fi":true,"料金収納":true},"end":0})",
       {{au::kPayments, "有"}}},
      {"no services, the members behind still read",
       R"({"locale":"ja","servicesRaw":{},"parkingnum":"2","end":0})",
       {{au::kParkingSpaces, "2"}}},
      {"a member after the services wins",
       R"({"locale":"ja","servicesRaw":{"x":false,"定休日":true},"closedHoliday":"月曜日","end":0})",
       {{au::kClosedDays, "月曜日"}}},
      {"the services after a member win",
       R"({"locale":"ja","closedHoliday":"月曜日","servicesRaw":{"x":false,"定休日":true},"end":0})",
       {{au::kClosedDays, "有"}}},
      {"a false service leaves a member's value",
       R"({"locale":"ja","parkingnum":"3","servicesRaw":{"x":false,"駐車場台数":false},"end":0})",
       {{au::kParkingSpaces, "3"}}},
  });
}

// The scan reads labels up to 98 items behind the opening item: the 49th pair behind
// the first is read, the 50th is not.
TEST(AuRecord, ServiceScanEndsNinetyEightItemsBehindTheOpeningItem) {
  // "x0" is the first pair, its label the opening item the scan counts from.
  std::string record = R"({"locale":"ja","servicesRaw":{"x0":false)";
  // Pairs x1 to x48 fill the space behind it, each pair taking two items.
  for (int pair = 1; pair <= 48; ++pair) record += ",\"x" + std::to_string(pair) + "\":false";
  // 手話サポート is the 49th pair behind x0, its label 98 items on, so it is read; 料金収納 as the 50th lies
  // at 100 items and is not.
  record += R"(,"手話サポート":true,"料金収納":true},"end":0})";
  // Only sign language is expected; a payments mark would mean the limit moved.
  ExpectRows({{"49th and 50th pair", record, {{au::kSignLanguage, "有"}}}});
}

// The same labels and near misses as FindAuLabel's test, given here as au column indexes, with
// nullopt where no column matches.
TEST(AuRecord, ServiceLabelsGiveTheirColumnsIgnoringTheCaseOfLetters) {
  const struct {
    const char* label;  // UTF-8
    std::optional<au::ColumnIndex> column;
  } cases[] = {
      {"郵便番号", au::kZipCode},
      {"フリーコール（無料）", au::kFreeCall},
      {"iPhone", au::kIPhone},
      {"IPHONE", au::kIPhone},
      {"iPad 取扱い", au::kIPad},
      {"IPAD 取扱い", au::kIPad},
      {"ipad 取扱い", au::kIPad},
      {"iPhone・iPad修理サービス", au::kRepairService},
      {"外国語スタッフ応対 ※", au::kForeignLanguageStaff},
      {"駐車場有", au::kParking},
      {"駐車場台数", au::kParkingSpaces},
      {"キッズコーナー", au::kKidsCorner},
      // Near misses.
      {"iPad取扱い", std::nullopt},           // without the blank
      {"iPad　取扱い", std::nullopt},         // with a full-width blank
      {"外国語スタッフ応対※", std::nullopt},  // without the blank
      {"フリーコール(無料)", std::nullopt},   // half-width brackets
      {"ｉＰｈｏｎｅ", std::nullopt},         // full-width letters are not folded
      {"駐車場", std::nullopt},               // the beginning of a label only
      {"iPhones", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each label goes through Sj first, the form the finder is handed, while the table keeps it in
    // UTF-8 for the failure message.
    EXPECT_EQ(au::FindServiceColumn(Sj(c.label)), c.column) << c.label;
  }
}

// Reads the named file from the au fixtures, giving its bytes as the record's answer.
std::string ReadFixture(const std::string& name) { return CarrierFixture("au", name); }

// The whole run against the fake service: list, record, then the CSV line built from the record
// alone; the list's "name" member does not reach the line.
TEST(AuRecord, ARealisticRecordFillsTheWholeLine) {
  FakeAu au;
  au.SetList("13", R"({"total":1,"shops":[{"id":1,"shopNo":"100","name":"x"}]})");
  // Without SetRecord the fake answers a record naming the shop "shop[" plus its number "]", as
  // the failure cases below show for 0200.
  au.SetRecord("100", ReadFixture("record_ginza.json"));
  au.Start();
  const CollectedRun run = RunCollector(au::kCollector, au.BaseUrl());

  // Columns not named, such as sign language, keep their starting values. The closed days come
  // back empty rather than as a dash, because the fixture holds an empty closedHoliday.
  EXPECT_EQ(run.csv, AuCsv({AuLine(au.BaseUrl(), "100",
                                   {{au::kName, "auショップ 銀座"},
                                    {au::kZipCode, "104-0061"},
                                    {au::kAddress, "東京都中央区銀座1-2-3 銀座ビル1Ｆ"},
                                    {au::kFreeCall, "0077-7-111"},
                                    {au::kBusinessHours, "10:00\\/19:00"},
                                    {au::kClosedDays, ""},
                                    {au::kTemporaryHours, "12月31日は17:00まで"},
                                    {au::kIPhone, "有"},
                                    {au::kIPad, "有"},
                                    {au::kFaultReports, "有"},
                                    {au::kPayments, "有"},
                                    {au::kTradeIn, "有"},
                                    {au::kInterpreting, "有"},
                                    {au::kParking, "有"},
                                    {au::kParkingSpaces, "3"},
                                    {au::kAccessibleParking, "有"},
                                    {au::kBarrierFreeEntrance, "有"},
                                    {au::kKidsCorner, "有"},
                                    {au::kLatitude, "35.6717"},
                                    {au::kLongitude, "139.7650"}})}));
}

// A record that fails is counted but does not drop the shop: the line still carries the number and
// page address, with the other columns at their starting values.
TEST(AuRecord, ARecordThatCannotBeFetchedStillGivesItsLine) {
  const struct {
    const char* name;
    std::function<void(FakeAu&)> serve;
  } cases[] = {
      {"not found", [](FakeAu& au) { au.RecordNotFound("0100"); }},
      {"transfer broken off", [](FakeAu& au) { au.RecordBroken("0100"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAu au;
    au.SetList("13", R"({"total":2,"shops":[{"id":1,"shopNo":"0100","x":0},{"id":2,"shopNo":"0200","x":0}]})");
    // Only 0100 is broken; 0200 still gets the fake's default record, so a failure must not spill
    // into the next shop.
    c.serve(au);
    au.Start();
    const CollectedRun run = RunCollector(au::kCollector, au.BaseUrl());
    // AuLine without fields gives the starting row for 0100, the number and its detail page only.
    EXPECT_EQ(run.csv, AuCsv({AuLine(au.BaseUrl(), "0100"),
                              AuLine(au.BaseUrl(), "0200", {{au::kName, "shop[0200]"}})}));
    // Exactly one failed page, the broken record; the list and 0200's record succeeded.
    EXPECT_EQ(run.outcome.pagesFailed, 1);
  }
}

}  // namespace
}  // namespace corvane::testing

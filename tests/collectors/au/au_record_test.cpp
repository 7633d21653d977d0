// One au shop: its record fetched from the store locator and its line in the CSV file.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "collectors/au/fake_au.h"

namespace corvane::testing {
namespace {

const char* const kOneShopList = R"({"total":1,"shops":[{"id":1,"shopNo":"100","name":"x"}]})";

struct Collected {
  std::string csv;
  std::string base;
};

// Collects 東京都 whose one shop, "100", has the record `record` (UTF-8).
Collected CollectRecord(const std::string& record) {
  FakeAu au;
  au.SetList("13", kOneShopList);
  au.SetRecord("100", record);
  au.Start();
  return {RunCarrier(Carrier::Au, au.BaseUrl()).csv, au.BaseUrl()};
}

struct RecordCase {
  const char* name;
  std::string record;                 // UTF-8
  std::map<int, std::string> fields;  // UTF-8, over the starting values
};

void ExpectLines(const std::vector<RecordCase>& cases) {
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Collected run = CollectRecord(c.record);
    EXPECT_EQ(run.csv, AuCsv({AuLine(run.base, "100", c.fields)}));
  }
}

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(CORVANE_TEST_SOURCE_DIR) + "/collectors/au/fixtures/" + name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(AuRecord, ARealisticRecordFillsTheWholeLine) {
  const Collected run = CollectRecord(ReadFixture("record_ginza.json"));
  EXPECT_EQ(run.csv, AuCsv({AuLine(run.base, "100",
                                   {{1, "auショップ 銀座"},
                                    {2, "104-0061"},
                                    {3, "東京都中央区銀座1-2-3 銀座ビル1Ｆ"},
                                    {5, "0077-7-111"},
                                    {7, "10:00\\/19:00"},
                                    {8, ""},
                                    {9, "12月31日は17:00まで"},
                                    {10, "有"},
                                    {11, "有"},
                                    {13, "有"},
                                    {14, "有"},
                                    {15, "有"},
                                    {18, "有"},
                                    {20, "有"},
                                    {21, "3"},
                                    {22, "有"},
                                    {23, "有"},
                                    {25, "有"},
                                    {26, "35.6717"},
                                    {27, "139.7650"}})}));
}

TEST(AuRecord, MembersFillTheirFields) {
  ExpectLines({
      {"shop name", R"({"locale":"ja","storeNameDisp":"auショップ 銀座","end":0})",
       {{1, "auショップ 銀座"}}},
      {"zip code, trimmed", R"({"locale":"ja","zipCode":" 100-0001 ","end":0})",
       {{2, "100-0001"}}},
      {"address parts made half-width, trimmed and joined",
       R"({"locale":"ja","address1":"東京都中央区銀座","address2":"１－２－３　ビル１Ｆ",)"
       R"("addressDetail":"　６‐７階　","end":0})",
       {{3, "東京都中央区銀座1-2-3 ビル1Ｆ6-7階"}}},
      {"free call", R"({"locale":"ja","freeCall":"0077-7-111","end":0})", {{5, "0077-7-111"}}},
      {"business hours with an escaped slash kept",
       R"({"locale":"ja","businessHoursStr":"10:00\/19:00","end":0})",
       {{7, "10:00\\/19:00"}}},
      {"closed holiday empty, not a dash",
       R"({"locale":"ja","businessHoursStr":"10:00-19:00","closedHoliday":"","end":0})",
       {{7, "10:00-19:00"}, {8, ""}}},
      {"closed holiday cut at its comma",
       R"({"locale":"ja","closedHoliday":"火曜日,水曜日","end":0})", {{8, "火曜日"}}},
      {"a member beginning with tempora",
       R"({"locale":"ja","temporaryBusinessHours":"12月31日は17:00まで","end":0})",
       {{9, "12月31日は17:00まで"}}},
      {"latitude and longitude",
       R"({"locale":"ja","latitude":"35.6717","longitude":"139.7650","end":0})",
       {{26, "35.6717"}, {27, "139.7650"}}},
      {"latitude and longitude without quotes keep their colon",
       R"({"locale":"ja","latitude":35.6717,"longitude":139.765,"end":0})",
       {{26, ":35.6717"}, {27, ":139.765"}}},
      {"parking places", R"({"locale":"ja","parkingnum":"12","end":0})", {{21, "12"}}},
  });
}

TEST(AuRecord, MembersThatAreNotRead) {
  ExpectLines({
      {"no closed holiday: the dash stays", R"({"locale":"ja","zipCode":"100-0001","end":0})",
       {{2, "100-0001"}}},
      {"a member that opens the record",
       R"({"storeNameDisp":"auショップ 銀座","zipCode":"100-0001","end":0})",
       {{2, "100-0001"}}},
      {"names compared with case",
       R"({"locale":"ja","StoreNameDisp":"A","zipcode":"1","Address1":"B","Tempora":"C",)"
       R"("latitudeWgs":"1","parkingNum":"2","end":0})",
       {}},
      {"a member name that is the last item", R"({"locale":"ja","storeNameDisp")", {}},
  });
}

TEST(AuRecord, ServicesMarkTheirFields) {
  ExpectLines({
      {"first pair read, false left alone, scan ends at the kids' corner",
       R"({"locale":"ja","servicesRaw":{"iPhone":true,"iPad 取扱い":true,"故障受付":false,)"
       R"("キッズコーナー":true,"手話サポート":true},"end":0})",
       {{10, "有"}, {11, "有"}, {25, "有"}}},
      {"labels ignore the case of letters but not the blank",
       R"({"locale":"ja","servicesRaw":{"x":false,"IPAD 取扱い":true,"iPad取扱い":true,)"
       R"("IPHONE・IPAD修理サービス":true},"end":0})",
       {{11, "有"}, {12, "有"}}},
      {"true is found with case, anywhere in the value",
       R"({"locale":"ja","servicesRaw":{"x":false,"故障受付":"TRUE","料金収納":"untrue"},"end":0})",
       {{14, "有"}}},
      {"labels are trimmed",
       R"({"locale":"ja","servicesRaw":{" iPhone ":true," 料金収納 ":true},"end":0})",
       {{10, "有"}, {14, "有"}}},
      {"first pair false", R"({"locale":"ja","servicesRaw":{"iPhone":false,"故障受付":true},"end":0})",
       {{13, "有"}}},
      {"first pair with its label in capitals",
       R"({"locale":"ja","servicesRaw":{"IPHONE":true},"end":0})", {{10, "有"}}},
      {"first pair the kids' corner ends the scan",
       R"({"locale":"ja","servicesRaw":{"キッズコーナー":true,"手話サポート":true},"end":0})",
       {{25, "有"}}},
      {"first pair not a service",
       R"({"locale":"ja","servicesRaw":{"Wi-Fi":true,"料金収納":true},"end":0})", {{14, "有"}}},
      {"no services, the members behind still read",
       R"({"locale":"ja","servicesRaw":{},"parkingnum":"2","end":0})", {{21, "2"}}},
      {"a member after the services wins",
       R"({"locale":"ja","servicesRaw":{"x":false,"定休日":true},"closedHoliday":"月曜日","end":0})",
       {{8, "月曜日"}}},
      {"the services after a member win",
       R"({"locale":"ja","closedHoliday":"月曜日","servicesRaw":{"x":false,"定休日":true},"end":0})",
       {{8, "有"}}},
      {"a false service leaves a member's value",
       R"({"locale":"ja","parkingnum":"3","servicesRaw":{"x":false,"駐車場台数":false},"end":0})",
       {{21, "3"}}},
  });
}

// The scan reads labels up to 98 items behind the opening item: the 49th pair behind
// the first is read, the 50th is not.
TEST(AuRecord, ServiceScanEndsNinetyEightItemsBehindTheOpeningItem) {
  std::string record = R"({"locale":"ja","servicesRaw":{"x0":false)";
  for (int pair = 1; pair <= 48; ++pair) record += ",\"x" + std::to_string(pair) + "\":false";
  record += R"(,"手話サポート":true,"料金収納":true},"end":0})";
  ExpectLines({{"49th and 50th pair", record, {{17, "有"}}}});
}

TEST(AuRecord, ARecordThatCannotBeReadStillGivesItsLine) {
  const struct {
    const char* name;
    std::function<void(FakeAu&)> serve;
  } cases[] = {
      {"not found", [](FakeAu& au) { au.RecordNotFound("0100"); }},
      {"transfer broken off", [](FakeAu& au) { au.RecordBroken("0100"); }},
      {"not UTF-8",
       [](FakeAu& au) {
         au.SetRecord("0100", R"({"locale":"ja","storeNameDisp":")" + Sj("銀座") + R"(","end":0})");
       }},
      {"members on later lines",
       [](FakeAu& au) { au.SetRecord("0100", "{\n\"locale\":\"ja\",\"storeNameDisp\":\"X\",\"end\":0}"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAu au;
    au.SetList("13", R"({"total":2,"shops":[{"id":1,"shopNo":"0100","x":0},{"id":2,"shopNo":"0200","x":0}]})");
    c.serve(au);
    au.Start();
    const CollectedRun run = RunCarrier(Carrier::Au, au.BaseUrl());
    EXPECT_EQ(run.csv, AuCsv({AuLine(au.BaseUrl(), "0100"),
                              AuLine(au.BaseUrl(), "0200", {{1, "shop[0200]"}})}));
  }
}

}  // namespace
}  // namespace corvane::testing

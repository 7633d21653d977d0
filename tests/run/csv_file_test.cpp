#include "run/csv_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane {
namespace {

using testing::Sj;

TEST(CsvHeader, EachCarrierHasItsColumnNamesQuotedAndCommaSeparated) {
  const struct {
    Carrier carrier;
    const char* utf8;
  } cases[] = {
      {Carrier::Docomo,
       R"("ショップID","ショップ名","郵便番号","住所","電話番号1","電話番号2","FAX番号","営業時間","定休日","対応設備","緯度（世界測地系）","経度（世界測地系）","詳細ページ")"},
      {Carrier::Au,
       R"("ショップID","ショップ名","郵便番号","住所","最寄駅から距離","フリーコール","電話番号","営業時間","定休日","臨時営業時間変更","iPhone取り扱い","iPad取り扱い","iPhone・iPad修理サービス ","故障受付","料金収納","下取り受付","スマートフォン・タブレット教室","手話サポート","外国語通訳応対","外国語スタッフ応対","駐車場","駐車場台数","障害者用駐車場","バリアフリー出入口","バリアフリートイレ","キッズコーナー","緯度","経度","詳細ページURL")"},
      {Carrier::SoftBank,
       R"("ショップID","ショップ名","ショップ名カナ","郵便番号","住所","電話番号","FAX番号","最寄り駅／アクセス","営業時間","定休日","臨時情報","運営会社","駐車場","障がい者用駐車場","段差のない出入口","車いす対応トイレ","キッズコーナー","iPad 取り扱い","Apple Watch 取り扱い","Pepper販売","Y!mobile取り扱い","スマホアドバイザー対応","光クルー対応","スマホ教室","iPhone / iPad 修理取次サービス","緯度（世界測地系）","経度（世界測地系）","詳細ページURL")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeaderLine(c.carrier), Sj(c.utf8)) << CarrierKey(c.carrier);
  }
  // Two bytes that are easy to get wrong: the full-width parentheses of docomo's
  // latitude column.
  EXPECT_NE(HeaderLine(Carrier::Docomo).find("\x81\x69\x90\xa2\x8a\x45"), std::string::npos);
}

TEST(CsvRow, EveryFieldIsQuotedAndFollowedByACommaAndTheLineEndsWithCrLf) {
  const struct {
    std::vector<std::string> fields;
    std::string expected;
  } cases[] = {
      {{"xy", "12"}, "\"xy\",\"12\",\r\n"},
      {{"", ""}, "\"\",\"\",\r\n"},
      {{"a,b"}, "\"a,b\",\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\",\r\n"},
      {{"one\ntwo"}, "\"one\r\ntwo\",\r\n"},
      {{std::string("a\0b", 3)}, "\"ab\",\r\n"},
      {{"100%s"}, "\"100%s\",\r\n"},
      {{Sj("東京都")}, "\"" + Sj("東京都") + "\",\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRow(c.fields.data(), static_cast<int>(c.fields.size())), c.expected);
  }
}

TEST(CsvExtension, CsvIsAppendedUnlessTheNameEndsInCsvInAnyCase) {
  const struct {
    const char* chosen;
    const char* saved;
  } cases[] = {
      {"shops", "shops.csv"},           {"shops.csv", "shops.csv"},
      {"shops.CSV", "shops.CSV"},       {"a.Csv", "a.Csv"},
      {"shops.txt", "shops.txt.csv"},   {"dir.csv/shops", "dir.csv/shops.csv"},
      {"/tmp/x.y/z", "/tmp/x.y/z.csv"}, {"/tmp/.csv", "/tmp/.csv"},
      {"shops.", "shops..csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithCsvExtension(c.chosen).string(), c.saved) << c.chosen;
  }
}

TEST(CsvFile, AWriteThatCannotReachTheDeviceIsReported) {
  CsvFile file;
  ASSERT_TRUE(file.Open("/dev/full"));
  const std::string line(1 << 16, 'x');
  bool allWritten = file.WriteLine(line);
  allWritten = file.Close() && allWritten;
  EXPECT_FALSE(allWritten);
}

TEST(CsvFile, AFileInAMissingFolderCannotBeOpened) {
  testing::TempDir folder;
  CsvFile file;
  EXPECT_FALSE(file.Open(folder / "missing" / "out.csv"));
  EXPECT_FALSE(file.WriteLine("x"));
}

}  // namespace
}  // namespace corvane

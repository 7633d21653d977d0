// The SoftBank columns: the header line and the values a shop's row starts with.
#include <gtest/gtest.h>

#include "collectors/softbank/fake_softbank.h"
#include "run/csv_lines.h"

namespace corvane::testing {
namespace {

TEST(SoftBankColumns, HeaderLineIsTheCarriersHeader) {
  EXPECT_EQ(HeaderLine(softbank::kCollector.columns),
            Sj(R"("ショップID","ショップ名","ショップ名カナ","郵便番号","住所","電話番号",)"
               R"("FAX番号","最寄り駅／アクセス","営業時間","定休日","臨時情報","運営会社",)"
               R"("駐車場","障がい者用駐車場","段差のない出入口","車いす対応トイレ",)"
               R"("キッズコーナー","iPad 取り扱い","Apple Watch 取り扱い","Pepper販売",)"
               R"("Y!mobile取り扱い","スマホアドバイザー対応","光クルー対応","スマホ教室",)"
               R"("iPhone / iPad 修理取次サービス","緯度（世界測地系）","経度（世界測地系）",)"
               R"("詳細ページURL")"));
}

// Only the facility flags start as "－".
TEST(SoftBankColumns, RowStartsWithTheFacilityFlagsDashed) {
  EXPECT_EQ(FreshRow(), ShopFields().Sjis());
}

}  // namespace
}  // namespace corvane::testing

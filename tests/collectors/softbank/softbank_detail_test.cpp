// The shop's detail page: the postal code and address of its meta lines, the access
// description, the heading and the holidays and notices of its table.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collectors/softbank/fake_softbank.h"
#include "collectors/softbank/softbank_detail.h"

namespace corvane::testing {
namespace {

using namespace softbank;  // the column indices

// A one-shop search answer whose detail page D1 is never served, so the fake answers it with a
// 404.
constexpr std::string_view kAnswer =
    R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel":"06-0000-0001",)"
    R"("shop_id":"D1","dist":0.5}]})";

constexpr std::string_view kPostalMeta = R"(<meta property="business:contact_data:postal_code" )";
constexpr std::string_view kAddressMeta =
    R"(<meta property="business:contact_data:street_address" )";

// Wraps rows in the detail-table mark line and </table>; each row stays on a single line.
std::string Table(std::string_view rows) {
  return R"(<table class="detail-table">)"
         "\n  " +
         std::string(rows) + "\n</table>\n";
}

std::string HolidayRow(std::string_view cell) {
  return R"(<tr><th class="detail-table-th">定休日</th><td class="detail-table-td">)" +
         std::string(cell) + "</td></tr>";
}

struct DetailCase {
  std::string name;
  std::string page;                   // UTF-8
  std::map<ColumnIndex, std::string> fields;  // the fields the page fills, UTF-8
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const DetailCase& c, std::ostream* out) { *out << c.name; }

class SoftBankDetail : public ::testing::TestWithParam<DetailCase> {};

// Starts from FreshRow, and the expected row starts from ShopFields, so only the fields a case
// names may differ, and the dashed facility flags must stay unchanged.
TEST_P(SoftBankDetail, FillsTheFieldsOfThePage) {
  const DetailCase& c = GetParam();
  Row row = FreshRow();
  ReadDetailPage(Lines(c.page), row);

  ShopFields expected;
  for (const auto& [column, value] : c.fields) expected.Set(column, value);
  EXPECT_EQ(row, expected.Sjis());
}

// The cases show several rules. The postal code gets 〒 even when it is empty and is not made
// half-width, while the address is. In the description, &amp; becomes & and ", " becomes a blank;
// a "-" right after the colon becomes "－", but "-" after a blank stays. In the holidays, </br>
// becomes 、 and other breaks vanish. A label row holding both 定休日 and 臨時情報 counts as holidays.
// Lines after </table> are not read. The last lambda turns each case's name into the test's name,
// so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftBankDetail,
    ::testing::Values(
        DetailCase{"PostalCode",
                   std::string(kPostalMeta) + R"(content="530-0001">)",
                   {{kPostalCode, "〒530-0001"}}},
        DetailCase{"PostalCodeEmpty",
                   std::string(kPostalMeta) + R"(content="">)",
                   {{kPostalCode, "〒"}}},
        DetailCase{"PostalCodeBeforeASelfClosingEnd",
                   "  " + std::string(kPostalMeta) + R"(content="530-0001" />)",
                   {{kPostalCode, "〒530-0001 /"}}},
        DetailCase{"PostalCodeWithoutContent", R"(<meta name="postal_code" value="530-0001">)", {}},
        DetailCase{"AddressMadeHalfWidthPostalCodeNot",
                   std::string(kPostalMeta) + R"(content="５３０－０００１">)" + "\n" +
                       std::string(kAddressMeta) +
                       R"(content="大阪府大阪市北区梅田１‐２－３　梅田ビル２Ｆ">)",
                   {{kPostalCode, "〒５３０－０００１"},
                    {kAddress, "大阪府大阪市北区梅田1-2-3 梅田ビル2Ｆ"}}},
        DetailCase{"MetaLineOfNeitherKind", R"(<meta name="description" content="梅田">)", {}},
        DetailCase{"Description",
                   R"(  "description": "梅田駅 徒歩5分, 大阪駅 徒歩8分 &amp; 駐輪場",)",
                   {{kAccess, "梅田駅 徒歩5分 大阪駅 徒歩8分 & 駐輪場"}}},
        DetailCase{"DescriptionLoneDash", R"("description":"-",)", {{kAccess, "－"}}},
        DetailCase{"DescriptionDashAfterABlank", R"("description": "-",)", {{kAccess, "-"}}},
        DetailCase{"DescriptionWithoutColon", R"("description")", {}},
        DetailCase{"HeadingLastOneWins",
                   "<h1>ショップ検索</h1>\n"
                   R"(<h1 class="shop-name">ソフトバンク<span>梅田</span></h1>)",
                   {{kName, "ソフトバンク梅田"}}},
        DetailCase{"HolidaysJoined",
                   Table(HolidayRow("毎週水曜日</br>第3火曜日")),
                   {{kHolidays, "毎週水曜日、第3火曜日"}}},
        DetailCase{"HolidaysOtherBreaksDisappear",
                   Table(HolidayRow("毎週水曜日<br>第3火曜日<br />元日")),
                   {{kHolidays, "毎週水曜日第3火曜日元日"}}},
        DetailCase{
            "NoticeAndLaterRowOfTheSameKind",
            Table(
                HolidayRow("不定休") +
                R"(<tr><th class="detail-table-th">臨時情報</th><td>3月10日は18:00閉店</td></tr>)" +
                HolidayRow("年中無休")),
            {{kHolidays, "年中無休"}, {kNotice, "3月10日は18:00閉店"}}},
        DetailCase{"RowWithBothLabelsIsHolidays",
                   Table(HolidayRow("臨時情報をご確認ください")),
                   {{kHolidays, "臨時情報をご確認ください"}}},
        DetailCase{"LinesAfterTheTableAreNotRead",
                   "<h1>梅田</h1>\n" + Table(HolidayRow("不定休")) + "<h1>難波</h1>\n" +
                       R"("description": "難波駅",)"
                       "\n" +
                       std::string(kPostalMeta) + R"(content="556-0011">)",
                   {{kName, "梅田"}, {kHolidays, "不定休"}}},
        DetailCase{"RowsWithoutTheTableMarkAreNotTheTable",
                   "<tr><th>定休日</th><td>不定休</td></tr>\n<h1>梅田</h1>",
                   {{kName, "梅田"}}},
        DetailCase{"EmptyPage", "", {}}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return info.param.name; });

// The shop's line is written, with what the search answer gave, when its detail page
// cannot be had.
TEST(SoftBankDetailTest, MissingPageLeavesTheDetailFieldsEmpty) {
  // Only the search answer is given, so the detail page of D1 comes back as a 404.
  FakeSoftBank service{std::string(kAnswer)};
  const CollectedRun run = RunSoftBank(service);

  // The search answer supplies the id and telephone, and the detail address is still written; the
  // detail fields stay empty and the facility flags stay dashed.
  EXPECT_EQ(run.csv, Csv({ShopFields()
                              .Set(kShopId, "D1")
                              .Set(kTel, "06-0000-0001")
                              .Set(kDetailPageOrUpdate, service.BaseUrl() + "/shop/search/detail/D1/")}));
  EXPECT_EQ(run.statuses, std::vector<std::string>{TokyoStatus(1, 1)});
  // The 404 counts as one failed page, yet the shop still counts towards the 1 of 1 status.
  EXPECT_EQ(run.outcome.pagesFailed, 1);
}

}  // namespace
}  // namespace corvane::testing

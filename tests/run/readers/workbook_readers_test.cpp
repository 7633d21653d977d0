// Every carrier's workbook read back by openpyxl and by LibreOffice Calc: each field a
// text cell with the carrier's exact text, the position a number where the shop has a map
// point, the header bold and frozen under an autofilter.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "carriers/carriers.h"
#include "support/other_readers.h"
#include "run/readers/shop_fixture.h"
#include "run/workbook_file.h"
#include "support/test_support.h"

namespace corvane::testing {
namespace {

// The name of a column in a cell reference: A to Z, then AA.
std::string ColumnLetters(std::size_t count) {
  std::string letters;
  // Subtracting one before each step makes 26 give Z and 27 give AA: for 29, (29-1)%26=2 gives C
  // and n becomes 28/26=1, then (1-1)%26=0 puts A in front, giving AC. A count of zero gives an
  // empty string.
  for (std::size_t n = count; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

std::vector<std::string> ColumnNames(const Collector& collector) {
  std::vector<std::string> names;
  for (const Column& column : collector.columns) names.emplace_back(column.name);
  return names;
}

// False for every column when the carrier has no position columns, so all of that carrier's fields
// are checked as text.
bool IsPosition(const Collector& collector, std::size_t column) {
  const std::optional<MapPosition>& position = collector.roles.position;
  return position && (column == position->latitude || column == position->longitude);
}

// The number a position cell holds: the field's decimal degrees.
double Degrees(const Collector& collector, const MapPoint& point, std::size_t column) {
  // Called only where IsPosition holds, so roles.position is set; a position column that is not
  // the latitude is the longitude.
  return column == collector.roles.position->latitude ? point.latitude : point.longitude;
}

// A shop's row as openpyxl reads it: text cells with the fields, nothing for an empty
// field, numbers at a map point.
void ExpectShopRow(const Collector& collector, const ShopFields& fields,
                   const std::vector<WorkbookCell>& row) {
  // Whether the shop has a point decides how its position fields are checked; without one they are
  // checked like any other field.
  const auto point = MapPointOf(collector, fields);
  ASSERT_EQ(row.size(), collector.columns.size());
  for (std::size_t column = 0; column < row.size(); ++column) {
    SCOPED_TRACE(std::string(collector.columns[column].name) + " = " + fields[column]);
    const WorkbookCell& cell = row[column];
    EXPECT_FALSE(cell.bold);
    // Compared exactly, not near: the cell must hold the very double that MapPointOf parsed from
    // the field's text.
    if (point && IsPosition(collector, column)) {
      EXPECT_EQ(cell.type, "n");
      ASSERT_TRUE(cell.value.is_number());
      EXPECT_EQ(cell.value.get<double>(), Degrees(collector, *point, column));
    } else if (fields[column].empty()) {
      EXPECT_TRUE(cell.value.is_null());
    } else {
      // 's' is openpyxl's string type, so a field such as "=1+1", "TRUE" or "1e5" must stay text
      // and never become a formula, truth value or number.
      EXPECT_EQ(cell.type, "s");
      EXPECT_EQ(cell.value, fields[column]);
    }
  }
}

// The same as Calc saves it: the field's text, the number in full.
void ExpectShopRecord(const Collector& collector, const ShopFields& fields,
                      const std::vector<std::string>& record) {
  const auto point = MapPointOf(collector, fields);
  ASSERT_EQ(record.size(), collector.columns.size());
  for (std::size_t column = 0; column < record.size(); ++column) {
    SCOPED_TRACE(collector.columns[column].name);
    if (point && IsPosition(collector, column)) {
      // Calc saves the number as text; stod parses it back so that a field such as
      // "139.691700000001" is compared as a double, not by its digits.
      EXPECT_EQ(std::stod(record[column]), Degrees(collector, *point, column)) << record[column];
    } else {
      // Every other field must come back as its exact text, and an empty field as an empty string.
      EXPECT_EQ(record[column], fields[column]);
    }
  }
}

TEST(WorkbookReadBack, EveryCarriersFieldsAreTextCellsAndItsPositionNumbers) {
  TempDir folder;
  // Every carrier's workbook is kept so that Calc can read them all in one call after the loop.
  std::vector<std::filesystem::path> workbooks;
  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    const Collector& collector = carrier.collector;
    const std::vector<ShopFields> shops = FixtureShops(collector);
    const auto file = folder / (std::string(carrier.key) + ".xlsx");
    workbooks.push_back(file);
    std::string error;
    ASSERT_TRUE(WriteWorkbook(file, collector, ShopsOf(shops), error)) << error;

    const auto sheets = ReadWithOpenpyxl(file, error);
    ASSERT_TRUE(sheets) << error;
    ASSERT_EQ(sheets->size(), 1u);
    const WorkbookSheet& sheet = sheets->front();
    EXPECT_EQ(sheet.title, collector.shopName);
    EXPECT_EQ(sheet.freezePanes, "A2");
    // The filter spans the header and every shop row: 29 columns and the fixture's five shops give
    // A1:AC6.
    EXPECT_EQ(sheet.autoFilter, "A1:" + ColumnLetters(collector.columns.size()) +
                                    std::to_string(1 + shops.size()));
    ASSERT_EQ(sheet.rows.size(), 1 + shops.size());
    std::vector<std::string> header;
    for (const WorkbookCell& cell : sheet.rows[0]) {
      // A header cell that is not a string becomes empty, so the comparison below fails on it
      // instead of throwing.
      header.push_back(cell.value.is_string() ? cell.value.get<std::string>() : "");
      EXPECT_EQ(cell.type, "s");
      EXPECT_TRUE(cell.bold) << cell.value;
    }
    EXPECT_EQ(header, ColumnNames(collector));
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
      SCOPED_TRACE(shop);
      ExpectShopRow(collector, shops[shop], sheet.rows[1 + shop]);
    }
    ASSERT_EQ(sheet.widths.size(), collector.columns.size());
    for (const double width : sheet.widths) {
      EXPECT_GE(width, 6);
      EXPECT_LE(width, 61);
    }
  }

  std::string error;
  // The result is keyed by the same paths, so workbooks[carrier] lines up with Carriers()[carrier]
  // in the loop below.
  const auto calc = ReadWithCalc(workbooks, error);
  ASSERT_TRUE(calc) << error;
  for (std::size_t carrier = 0; carrier < Carriers().size(); ++carrier) {
    const Collector& collector = Carriers()[carrier].collector;
    SCOPED_TRACE(Carriers()[carrier].key);
    // FixtureShops builds the same fields on each call, so these equal the shops written above.
    const std::vector<ShopFields> shops = FixtureShops(collector);
    const Records& records = calc->at(workbooks[carrier]);
    ASSERT_EQ(records.size(), 1 + shops.size());
    EXPECT_EQ(records[0], ColumnNames(collector));
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
      SCOPED_TRACE(shop);
      ExpectShopRecord(collector, shops[shop], records[1 + shop]);
    }
  }
}

// A column is as wide as its longest line, East Asian wide characters counting two, and
// no wider than a screen can show.
TEST(WorkbookReadBack, ColumnsFitTheirTextWithWideCharactersCountingTwo) {
  constexpr std::array<Column, 4> kColumns{{{"ID"}, {"ASCII"}, {"和文"}, {"長文"}}};
  // A collector made only for this test; listShops is left null because only WriteWorkbook uses
  // it.
  const Collector collector{.shopName = "テストショップ",
                            .defaultBaseUrl = "http://127.0.0.1:9",
                            .columns = kColumns,
                            .listShops = nullptr};
  std::string kanji;
  // Twenty three-byte UTF-8 characters: 60 bytes, but 40 columns when wide characters count two.
  for (int i = 0; i < 20; ++i) kanji += "営";
  const std::vector<ShopFields> shops = {
      {"1", std::string(20, 'a'), kanji, std::string(300, 'x')},
      {"2", "short", "1行目\n" + kanji.substr(0, 3 * 10), "y"},
  };
  TempDir folder;
  const auto file = folder / "widths.xlsx";
  std::string error;
  ASSERT_TRUE(WriteWorkbook(file, collector, ShopsOf(shops), error)) << error;
  const auto sheets = ReadWithOpenpyxl(file, error);
  ASSERT_TRUE(sheets) << error;
  const std::vector<double>& widths = sheets->front().widths;
  ASSERT_EQ(widths.size(), 4u);
  // ID's single digits stay under 10; twenty ASCII letters give 20 to under 26; twenty wide
  // characters count 40, at least 18 more; the 300 letters are capped below 62.
  EXPECT_LT(widths[0], 10);
  EXPECT_GE(widths[1], 20);
  EXPECT_LT(widths[1], 26);
  EXPECT_GE(widths[2], widths[1] + 18);
  EXPECT_GE(widths[3], 50);
  EXPECT_LT(widths[3], 62);
}

// What a cell cannot hold as sent: a line end is Excel's line feed, and a field longer
// than a cell holds is cut at Excel's 32,767 UTF-16 code units, never inside a character.
TEST(WorkbookReadBack, LineEndsBecomeLineFeedsAndOverlongFieldsAreCut) {
  constexpr std::array<Column, 3> kColumns{{{"ID"}, {"改行"}, {"長文"}}};
  const Collector collector{.shopName = "テストショップ",
                            .defaultBaseUrl = "http://127.0.0.1:9",
                            .columns = kColumns,
                            .listShops = nullptr};
  std::string longest;
  // Each character lies outside the BMP: four UTF-8 bytes and two UTF-16 units, so 40,000 units,
  // more than a cell holds.
  for (int i = 0; i < 20000; ++i) longest += "𠮷";
  const std::vector<ShopFields> shops = {
      {"1", "1行目\r\n2行目\r3行目\n4行目", longest},
      {"2", "_x005F_ _x00e9_ _x12_ \x01", std::string(40000, 'a')},
  };
  TempDir folder;
  const auto file = folder / "cut.xlsx";
  std::string error;
  ASSERT_TRUE(WriteWorkbook(file, collector, ShopsOf(shops), error)) << error;
  const auto sheets = ReadWithOpenpyxl(file, error);
  ASSERT_TRUE(sheets) << error;
  const auto& rows = sheets->front().rows;
  ASSERT_EQ(rows.size(), 3u);
  // "\r\n" and a lone "\r" each become a single "\n".
  EXPECT_EQ(rows[1][1].value, "1行目\n2行目\n3行目\n4行目");
  // 32,767 units hold 16,383 whole pairs with one unit left; the pair that would be split is
  // dropped, leaving 16,383 characters of four bytes.
  EXPECT_EQ(rows[1][2].value, longest.substr(0, 4 * 16383));
  EXPECT_EQ(rows[2][1].value, "_x005F_ _x00e9_ _x12_ \x01");
  // ASCII takes one unit per character, so exactly 32,767 remain.
  EXPECT_EQ(rows[2][2].value, std::string(32767, 'a'));
  const auto calc = ReadWithCalc({file}, error);
  ASSERT_TRUE(calc) << error;
  EXPECT_EQ(calc->at(file)[1][1], "1行目\n2行目\n3行目\n4行目");
  EXPECT_EQ(calc->at(file)[2][2], std::string(32767, 'a'));
}

TEST(WorkbookReadBack, AWorkbookWithoutShopsHoldsItsHeader) {
  const Collector& collector = FindCarrier("au")->collector;
  TempDir folder;
  const auto file = folder / "none.xlsx";
  std::string error;
  ASSERT_TRUE(WriteWorkbook(file, collector, ShopsOf({}), error)) << error;
  const auto sheets = ReadWithOpenpyxl(file, error);
  ASSERT_TRUE(sheets) << error;
  ASSERT_EQ(sheets->size(), 1u);
  ASSERT_EQ(sheets->front().rows.size(), 1u);
  // au has 29 columns, so with no shops the filter covers only the header row, A1:AC1.
  EXPECT_EQ(sheets->front().autoFilter, "A1:AC1");
  const auto calc = ReadWithCalc({file}, error);
  ASSERT_TRUE(calc) << error;
  EXPECT_EQ(calc->at(file), Records{ColumnNames(collector)});
}

TEST(WorkbookReadBack, TenThousandShopsAreEveryOneWritten) {
  const Collector& collector = FindCarrier("docomo")->collector;
  const std::vector<ShopFields> shops = ManyShops(collector, 10000);
  TempDir folder;
  const auto file = folder / "many.xlsx";
  std::string error;
  ASSERT_TRUE(WriteWorkbook(file, collector, ShopsOf(shops), error)) << error;
  const auto sheets = ReadWithOpenpyxl(file, error);
  ASSERT_TRUE(sheets) << error;
  const WorkbookSheet& sheet = sheets->front();
  ASSERT_EQ(sheet.rows.size(), 1 + shops.size());
  // docomo's 13 columns end at M, and the header plus 10,000 shops end at row 10001.
  EXPECT_EQ(sheet.autoFilter, "A1:M10001");
  for (std::size_t shop = 0; shop < shops.size(); ++shop) {
    SCOPED_TRACE(shop);
    ExpectShopRow(collector, shops[shop], sheet.rows[1 + shop]);
    // Stops at the first failing shop so that a fault repeated over 10,000 rows reports once.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace corvane::testing

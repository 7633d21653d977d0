#include "compare/comparison.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane::compare {
namespace {

using testing::Sj;

const Carrier* Docomo() { return FindCarrier("docomo"); }

// A docomo shop: its id, name and address, the rest empty.
ShopValues Shop(const std::string& id, const std::string& name, const std::string& address = "") {
  ShopValues shop(Docomo()->collector.columns.size());
  shop[0] = id;
  shop[1] = name;
  shop[3] = address;
  return shop;
}

ShopTable Table(std::vector<ShopValues> shops, const Carrier* carrier = Docomo()) {
  return {OutputFormat::Csv, carrier, std::move(shops)};
}

TEST(CompareShops, PairsShopsByIdOccurrenceByOccurrence) {
  const struct {
    const char* name;
    ShopTable before;
    ShopTable after;
    std::vector<ShopName> added;
    std::vector<ShopName> removed;
    std::vector<ChangedShop> changed;
    std::size_t unchanged;
    std::vector<DuplicateId> duplicates;
  } cases[] = {
      {"the same shops in another order",
       Table({Shop("1", "a"), Shop("2", "b")}), Table({Shop("2", "b"), Shop("1", "a")}),
       {}, {}, {}, 2, {}},
      {"one shop of each kind",
       Table({Shop("1", "a"), Shop("2", "b"), Shop("3", "c", "x")}),
       Table({Shop("4", "d"), Shop("3", "c2", "y"), Shop("1", "a")}),
       {{"4", "d"}},
       {{"2", "b"}},
       {{{"3", "c2"}, {{"ショップ名", "c", "c2"}, {"住所", "x", "y"}}}},
       1, {}},
      {"an id twice in the older file",
       Table({Shop("1", "a"), Shop("1", "a2"), Shop("2", "b")}), Table({Shop("2", "b"), Shop("1", "a")}),
       {}, {{"1", "a2"}}, {}, 2, {{{"1", "a"}, 2, 1}}},
      {"an id twice in the newer file, paired in order",
       Table({Shop("1", "a")}), Table({Shop("1", "b"), Shop("1", "a")}),
       {{"1", "a"}}, {}, {{{"1", "b"}, {{"ショップ名", "a", "b"}}}}, 0, {{{"1", "a"}, 1, 2}}},
      {"an empty id is an id like any other",
       Table({Shop("", "a"), Shop("", "b")}), Table({Shop("", "a")}),
       {}, {{"", "b"}}, {}, 1, {{{"", "a"}, 2, 1}}},
      {"against a file without a carrier", Table({}, nullptr), Table({Shop("1", "a")}),
       {{"1", "a"}}, {}, {}, 0, {}},
      {"two files without a carrier", Table({}, nullptr), Table({}, nullptr), {}, {}, {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison comparison = CompareShops(c.before, c.after);
    EXPECT_EQ(comparison.added, c.added);
    EXPECT_EQ(comparison.removed, c.removed);
    EXPECT_EQ(comparison.changed, c.changed);
    EXPECT_EQ(comparison.unchanged, c.unchanged);
    EXPECT_EQ(comparison.duplicates, c.duplicates);
    EXPECT_EQ(comparison.Same(), c.added.empty() && c.removed.empty() && c.changed.empty());
  }
}

// Between the code page 932 CSV file and a UTF-8 file, a value is the same when the run
// could have made the one from the other: each character in its code page 932 form,
// one without a form as "?" (sent as it is) or as nothing (sent as an escape). Another
// value is a change, told as each file holds it, whichever file is the older.
TEST(CompareShops, TheCodePage932FileHoldsValuesAsCodePage932GivesThem) {
  const struct {
    const char* held;  // by the code page 932 file
    const char* sent;  // by the UTF-8 file
    bool same;
  } cases[] = {
      {"店???\\～－", "店𠮷é😀¥〜−", true},    // sent as they are
      {"店\\～－", "店𠮷é😀¥〜−", true},       // sent as escapes, which add nothing
      {"店?\\～－", "店𠮷é😀¥〜−", true},      // some of each
      {"店??", "店?é", true},                   // a "?" of the service's own and one made
      {"店?", "店?é", true},
      {"店", "店?é", false},                    // the service's own "?" is always there
      {"店????", "店𠮷é😀", false},              // more "?" than characters without a form
      {"店?", "店", false},
      {"店??\\", "店é\\𠮷", false},          // the "?" stand where those characters do
      {"～", "~", false},                       // another form
      {"11:00～19:00", "11:00〜20:00", false},
      {"ドコモ", "ドコモ店", false},
      {"ドコモ店", "ドコモ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " / " + c.sent);
    for (const bool codePage932First : {true, false}) {
      const ShopTable held{OutputFormat::Csv, Docomo(), {Shop("1", "a", c.held)}};
      const ShopTable sent{OutputFormat::GeoJson, Docomo(), {Shop("1", "a", c.sent)}};
      const Comparison comparison =
          codePage932First ? CompareShops(held, sent) : CompareShops(sent, held);
      if (c.same) {
        EXPECT_EQ(comparison.changed, std::vector<ChangedShop>{});
        EXPECT_EQ(comparison.unchanged, 1u);
      } else {
        const std::string old = codePage932First ? c.held : c.sent;
        const std::string now = codePage932First ? c.sent : c.held;
        EXPECT_EQ(comparison.changed,
                  (std::vector<ChangedShop>{{{"1", "a"}, {{"住所", old, now}}}}));
      }
    }
  }

  // Two files of one encoding hold the same characters as they are.
  for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::CsvUtf8}) {
    const ShopTable before{format, Docomo(), {Shop("1", "a", "店?\\～")}};
    const ShopTable after{format, Docomo(), {Shop("1", "a", "店é¥〜")}};
    EXPECT_EQ(CompareShops(before, after).changed.size(), 1u);
  }
}

Comparison AllKinds() {
  return CompareShops(
      Table({Shop("1", "新宿店", "本町"), Shop("2", "中央店"), Shop("5", "東店"), Shop("5", "東店")}),
      Table({Shop("1", "新宿店", "栄町\"3\""), Shop("4", "駅前店"), Shop("5", "東店")}));
}

TEST(CompareReports, TheTerminalReportNamesEachShopAndEachChangedColumn) {
  EXPECT_EQ(TextReport(AllKinds()),
            "added     4 駅前店\n"
            "removed   2 中央店\n"
            "removed   5 東店\n"
            "changed   1 新宿店\n"
            "    住所: \"本町\" → \"栄町\\\"3\\\"\"\n"
            "duplicate 5 東店 (2 in the older file, 1 in the newer)\n"
            "1 added, 2 removed, 1 changed, 1 unchanged, 1 duplicate shop IDs\n");
  EXPECT_EQ(TextReport(CompareShops(Table({Shop("1", "a")}), Table({Shop("1", "a")}))),
            "0 added, 0 removed, 0 changed, 1 unchanged\n");
}

// Whatever a file holds in a shop's id, name or values, each shop is one line of the
// terminal report and no control character reaches the terminal: line breaks, ESC, DEL
// and the C1 controls are escaped, and a backslash too, so that an escape is told from
// the text. The CSV report holds them as they are, in its quoted fields.
TEST(CompareReports, ControlCharactersNeverReachTheTerminal) {
  const std::string id = "1\n2\x1B[2J";
  const std::string name = "店\r\nadded     9 偽の店\x1B]0;title\x07";
  const Comparison comparison =
      CompareShops(Table({Shop(id, name, "a\\b"), Shop("3", "\t\\")}),
                   Table({Shop(id, name, "a\x7F\u009B31m\"b\""), Shop("4", "c\x01")}));
  EXPECT_EQ(TextReport(comparison),
            "added     4 c\\u0001\n"
            "removed   3 \\t\\\\\n"
            "changed   1\\n2\\u001b[2J 店\\r\\nadded     9 偽の店\\u001b]0;title\\u0007\n"
            "    住所: \"a\\\\b\" → \"a\\u007f\\u009b31m\\\"b\\\"\"\n"
            "1 added, 1 removed, 1 changed, 0 unchanged\n");

  const CsvRecords read = SplitCsv(CsvReport(comparison, OutputFormat::CsvUtf8).substr(3));
  ASSERT_TRUE(read.records) << read.error;
  ASSERT_EQ(read.records->size(), 4u);
  const std::vector<std::string>& changed = read.records->back().fields;
  EXPECT_EQ(changed, (std::vector<std::string>{"changed", id, name, "住所", "a\\b",
                                               "a\x7F\u009B31m\"b\"", ""}));
}

TEST(CompareReports, TheCsvReportIsEncodedAsTheNewerFileIs) {
  const std::string lines =
      "\"change\",\"shop ID\",\"shop name\",\"column\",\"old\",\"new\"\r\n"
      "\"added\",\"4\",\"駅前店\",\"\",\"\",\"\",\r\n"
      "\"removed\",\"2\",\"中央店\",\"\",\"\",\"\",\r\n"
      "\"removed\",\"5\",\"東店\",\"\",\"\",\"\",\r\n"
      "\"changed\",\"1\",\"新宿店\",\"住所\",\"本町\",\"栄町\"\"3\"\"\",\r\n"
      "\"duplicate\",\"5\",\"東店\",\"\",\"2\",\"1\",\r\n";
  EXPECT_EQ(CsvReport(AllKinds(), OutputFormat::Csv), Sj(lines));
  EXPECT_EQ(CsvReport(AllKinds(), OutputFormat::CsvUtf8), "\xEF\xBB\xBF" + lines);
  EXPECT_EQ(CsvReport(AllKinds(), OutputFormat::GeoJson), "\xEF\xBB\xBF" + lines);
  EXPECT_EQ(CsvReport(AllKinds(), OutputFormat::GeoPackage), "\xEF\xBB\xBF" + lines);
}

}  // namespace
}  // namespace corvane::compare

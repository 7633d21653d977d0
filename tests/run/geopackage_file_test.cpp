// The GeoPackage writer on every system, its database read back through SQLite: the
// GeoPackage's own tables, the points' bytes, the fields as sent, replacing a file and
// failing cleanly. GDAL reads the files back in run/readers.
#include "run/geopackage_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "common/file_path.h"
#include "support/shops_carrier.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::FilesIn;

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

enum ColumnIndex : std::size_t { kId, kName, kLatitude, kLongitude, kColumnCount };
constexpr std::array<Column, kColumnCount> kColumns{
    {{"ID"}, {"名前 \"正式\""}, {"緯度"}, {"経度"}}};
const Collector kCollector{.shopName = "テストショップ",
                           .defaultBaseUrl = "http://127.0.0.1:9",
                           .columns = kColumns,
                           .listShops = nullptr,
                           .roles = {.id = kId,
                                     .name = kName,
                                     .position = MapPosition{kLatitude, kLongitude}}};

NextShop Shops(std::vector<ShopFields> shops) { return testing::ShopsGiven(std::move(shops)); }

// A value as the tests compare it: NULL, an integer, a real, text or a blob in hex.
std::string ValueText(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
      std::ostringstream number;
      number.precision(17);
      number << sqlite3_column_double(statement, column);
      return number.str();
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      std::string hex;
      for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
      }
      return hex;
    }
    default:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  }
}

// A GeoPackage opened read-only, queried a table at a time.
class Reader {
 public:
  explicit Reader(const std::filesystem::path& file) {
    opened_ = sqlite3_open_v2(Utf8FromPath(file).c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) ==
              SQLITE_OK;
  }
  ~Reader() { sqlite3_close(db_); }
  bool Opened() const { return opened_; }
  // Every row the query gives, each value as ValueText gives it.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      auto& row = rows.emplace_back();
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        row.push_back(ValueText(statement, i));
      }
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
  bool opened_ = false;
};

using Rows = std::vector<std::vector<std::string>>;

// The header SQLite writes at the start of every database.
constexpr std::string_view kSqliteHeader = "SQLite format 3";

TEST(WriteGeoPackage, TheGeoPackagesTablesDescribeOnePointLayerInWgs84) {
  TempDir folder;
  const auto file = folder / "shops.gpkg";
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(file, kCollector, "au",
                              Shops({{"1", "a", "35.5", "139.25"}, {"2", "b", "-10", "-20.5"},
                                     {"3", "c", "", ""}}),
                              error))
      << error;
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"shops.gpkg"});
  Reader reader(file);
  ASSERT_TRUE(reader.Opened());
  // 'GPKG' and 10200, as the standard's file header asks.
  EXPECT_EQ(reader.Rows("PRAGMA application_id"), (Rows{{"1196444487"}}));
  EXPECT_EQ(reader.Rows("PRAGMA user_version"), (Rows{{"10200"}}));
  EXPECT_EQ(reader.Rows("PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(reader.Rows("SELECT srs_id, organization, organization_coordsys_id "
                        "FROM gpkg_spatial_ref_sys ORDER BY srs_id"),
            (Rows{{"-1", "NONE", "-1"}, {"0", "NONE", "0"}, {"4326", "EPSG", "4326"}}));
  EXPECT_EQ(reader.Rows("SELECT table_name, data_type, identifier, min_x, min_y, max_x, max_y, "
                        "srs_id FROM gpkg_contents"),
            (Rows{{"shops", "features", "テストショップ", "-20.5", "-10", "139.25", "35.5",
                   "4326"}}));
  EXPECT_EQ(reader.Rows("SELECT * FROM gpkg_geometry_columns"),
            (Rows{{"shops", "geom", "POINT", "4326", "0", "0"}}));
  EXPECT_EQ(reader.Rows("SELECT name, type, pk FROM pragma_table_info('shops')"),
            (Rows{{"fid", "INTEGER", "1"},
                  {"geom", "POINT", "0"},
                  {"ID", "TEXT", "0"},
                  {"名前 \"正式\"", "TEXT", "0"},
                  {"緯度", "TEXT", "0"},
                  {"経度", "TEXT", "0"},
                  {"carrier", "TEXT", "0"}}));
  // "GP", version 0, flags 1 (little-endian, no envelope), srs_id 4326, then the
  // well-known binary of POINT (139.25 35.5): little-endian, type 1, x, y.
  EXPECT_EQ(reader.Rows("SELECT fid, geom FROM shops ORDER BY fid"),
            (Rows{{"1", "47500001e6100000" "0101000000" "0000000000686140" "0000000000c04140"},
                  {"2", "47500001e6100000" "0101000000" "00000000008034c0" "00000000000024c0"},
                  {"3", "NULL"}}));
}

// Every field is the carrier's text, nothing read into it: a field the shop lacks is
// empty text, malformed UTF-8 is replaced character by character.
TEST(WriteGeoPackage, FieldsAreTextAsSentAndEveryShopNamesItsCarrier) {
  TempDir folder;
  const auto file = folder / "shops.gpkg";
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(file, kCollector, "softbank",
                              Shops({{"0100001", "1行目\r\n2行目 '; DROP TABLE shops; --",
                                      " 35.5 ", "139.25"},
                                     {"007", "bad \xFF byte", "91", "139"},
                                     {"0000", ""}}),
                              error))
      << error;
  Reader reader(file);
  EXPECT_EQ(reader.Rows("SELECT \"ID\", \"名前 \"\"正式\"\"\", \"緯度\", \"経度\", carrier, "
                        "typeof(\"ID\"), geom IS NULL FROM shops ORDER BY fid"),
            (Rows{{"0100001", "1行目\r\n2行目 '; DROP TABLE shops; --", " 35.5 ", "139.25",
                   "softbank", "text", "0"},
                  {"007", "bad \uFFFD byte", "91", "139", "softbank", "text", "1"},
                  {"0000", "", "", "", "softbank", "text", "1"}}));
}

TEST(WriteGeoPackage, WithoutShopsTheLayerIsThereWithoutBounds) {
  TempDir folder;
  const auto file = folder / "none.gpkg";
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(file, kCollector, "docomo", Shops({}), error)) << error;
  Reader reader(file);
  EXPECT_EQ(reader.Rows("SELECT table_name, min_x, max_y FROM gpkg_contents"),
            (Rows{{"shops", "NULL", "NULL"}}));
  EXPECT_EQ(reader.Rows("SELECT count(*) FROM shops"), (Rows{{"0"}}));
}

// Neither an earlier file nor a journal an interrupted writer left beside it reaches the
// new database.
TEST(WriteGeoPackage, AnExistingFileAndAnyJournalBesideItAreReplaced) {
  TempDir folder;
  const auto file = folder / "shops.gpkg";
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(file, kCollector, "au", Shops({{"old", "", "", ""}}), error));
  std::filesystem::path journal = file;
  journal += "-journal";
  std::filesystem::copy_file(file, journal);
  WriteBytes(folder / "shops.gpkg-wal", "not a log");
  ASSERT_TRUE(WriteGeoPackage(file, kCollector, "au", Shops({{"new", "", "", ""}}), error))
      << error;
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"shops.gpkg"});
  EXPECT_EQ(Reader(file).Rows("SELECT \"ID\" FROM shops"), (Rows{{"new"}}));

  WriteBytes(file, "not a database");
  ASSERT_TRUE(WriteGeoPackage(file, kCollector, "au", Shops({{"newer", "", "", ""}}), error))
      << error;
  EXPECT_EQ(ReadBytes(file).substr(0, kSqliteHeader.size()), kSqliteHeader);
  EXPECT_EQ(Reader(file).Rows("SELECT \"ID\" FROM shops"), (Rows{{"newer"}}));
}

TEST(WriteGeoPackage, APathInAnyCharactersIsWritten) {
  TempDir root;
  const std::filesystem::path folder = root.Path() / PathFromUtf8("携帯ショップ é𠮷");
  std::filesystem::create_directory(folder);
  for (const char* name : {"店舗.gpkg", "𠮷é😀.gpkg"}) {
    SCOPED_TRACE(name);
    const auto file = folder / PathFromUtf8(name);
    std::string error;
    ASSERT_TRUE(WriteGeoPackage(file, kCollector, "au", Shops({{"1", "", "1", "2"}}), error))
        << error;
    EXPECT_EQ(Reader(file).Rows("SELECT \"ID\" FROM shops"), (Rows{{"1"}}));
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"店舗.gpkg", "𠮷é😀.gpkg"}));
}

// A database that cannot be written says why and leaves no file; a folder in the way is
// never removed.
TEST(WriteGeoPackage, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  TempDir folder;
  std::string error;
  EXPECT_FALSE(WriteGeoPackage(folder / "missing" / "shops.gpkg", kCollector, "au",
                               Shops({{"1"}}), error));
  EXPECT_NE(error.find("GeoPackage"), std::string::npos) << error;

  const auto taken = folder / "taken.gpkg";
  std::filesystem::create_directory(taken);
  EXPECT_FALSE(WriteGeoPackage(taken, kCollector, "au", Shops({{"1"}}), error));
  EXPECT_TRUE(std::filesystem::is_directory(taken));

  // A column named as the carrier's column, in another case, cannot be a second column.
  constexpr std::array<Column, 2> kClashing{{{"ID"}, {"Carrier"}}};
  Collector clashing = kCollector;
  clashing.columns = kClashing;
  clashing.roles.position = std::nullopt;
  const auto file = folder / "clash.gpkg";
  error.clear();
  EXPECT_FALSE(WriteGeoPackage(file, clashing, "au", Shops({{"1", "x"}}), error));
  EXPECT_NE(error.find("duplicate column"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"taken.gpkg"});
}

}  // namespace
}  // namespace corvane

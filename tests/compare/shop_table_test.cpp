/*
 * Tests how the compare command reads its input files. DetectFormat picks a format from the first
 * bytes alone, SplitCsv cuts text into records that remember the line each began on, and
 * ReadShopTable turns CSV in code page 932 or UTF-8, GeoJSON and GeoPackage bytes into a table of
 * one carrier's shops in UTF-8, or into an exact error message. The helpers build inputs in
 * memory: header lines, shop rows, GeoJSON text, and GeoPackages made by running SQL against an
 * in-memory SQLite database and serializing it, with a Change making variants the reader must
 * refuse. Round-trip tests write shops through ShopFormat and WriteGeoPackage and expect the same
 * values back.
 */
#include "compare/shop_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/codepage.h"
#include "run/csv_lines.h"
#include "run/geopackage_file.h"
#include "run/shop_file.h"
#include "support/test_support.h"

namespace corvane::compare {
namespace {

using testing::Sj;

// The key must name a known carrier, since the pointer FindCarrier returns is dereferenced
// unchecked.
const Carrier& CarrierOf(std::string_view key) { return *FindCarrier(key); }

// The header line of a carrier's columns in UTF-8, with its CR LF.
std::string Header(std::string_view key) {
  // The header comes back in UTF-8, as codepage::ToUtf8 gives it, so each caller encodes it for
  // the file kind it builds, or puts a byte order mark before it.
  return codepage::ToUtf8(HeaderLine(CarrierOf(key).collector.columns)) + "\r\n";
}

// A docomo shop: its id and name, the rest empty.
ShopValues DocomoShop(const std::string& id, const std::string& name) {
  // Sized to the carrier's column count, so every column past the id at 0 and the name at 1 is the
  // empty string.
  ShopValues shop(CarrierOf("docomo").collector.columns.size());
  shop[0] = id;
  shop[1] = name;
  return shop;
}

// One GeoJSON file of Features, each given as the text of its properties object.
std::string GeoJson(const std::vector<std::string>& properties) {
  std::string features;
  for (const std::string& object : properties) {
    // Commas go only between Features, so an empty list gives a collection whose features array is
    // empty.
    if (!features.empty()) features += ',';
    features += R"({"type":"Feature","geometry":null,"properties":)" + object + "}";
  }
  return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// The properties of a docomo shop as Corvane writes them, the shop id `id` (JSON text)
// and every other column empty, with `last` in place of the carrier.
std::string DocomoProperties(const std::string& id, const std::string& last = R"("carrier":"docomo")") {
  std::string object = "{";
  for (const Column& column : CarrierOf("docomo").collector.columns) {
    // The id is pasted in as raw JSON, not quoted here: a caller passes "\"1\"" for text or "1"
    // for a number the reader must refuse; every other column gets the empty string.
    object += '"' + std::string(column.name) + "\":" + (column.name == "ショップID" ? id : "\"\"") + ",";
  }
  // `last` takes the carrier member's place, so a caller can drop it or name another carrier, as
  // the refusal cases do.
  return object + last + "}";
}

// The bytes of an SQLite database that `sql` makes, after which `afterwards` runs, with
// `rows` inserted in between by `insert` (its values bound, std::nullopt as NULL).
std::string DatabaseBytes(const std::string& sql, const std::string& insert,
                          const std::vector<std::vector<std::optional<std::string>>>& rows,
                          const std::string& afterwards) {
  sqlite3* db = nullptr;
  // Failures here are EXPECTs, not ASSERTs, so a failing step is reported and the test goes on
  // with the bytes that result.
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const auto run = [db](const std::string& statements) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message != nullptr ? message : "") << "\n" << statements;
    sqlite3_free(message);
  };
  run(sql);
  // With no rows the insert is never prepared, so it only has to be valid when shops are given.
  if (!rows.empty()) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr), SQLITE_OK) << insert;
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        // SQLite numbers statement parameters from 1, so column i of the row binds to parameter i
        // + 1.
        const int index = static_cast<int>(i) + 1;
        if (row[i]) {
          sqlite3_bind_text(statement, index, row[i]->data(), static_cast<int>(row[i]->size()),
                            SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_null(statement, index);
        }
      }
      EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
      // Reset lets the one prepared statement run again; the next row rebinds every parameter,
      // since all rows have the same size.
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
  // `afterwards` runs once the rows are in, so it can renumber fids, set NULLs or drop tables and
  // columns the shops were inserted through.
  run(afterwards);
  sqlite3_int64 size = 0;
  // With flags 0 SQLite returns a fresh copy of the database that the caller owns, hence
  // sqlite3_free once it is copied into the string.
  unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
  std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
  sqlite3_free(data);
  sqlite3_close(db);
  return bytes;
}

// What a variant of a GeoPackage changes: `replaced` in the SQL that makes its tables
// becomes `by`, and `afterwards` runs once its shops are in.
struct Change {
  std::string replaced = "";
  std::string by = "";
  std::string afterwards = "";
};

// A docomo GeoPackage laid out as Corvane writes it, of the tables the reader looks at,
// with a change: its shops, inserted in their order, get fid 1, 2...
std::string DocomoGeoPackage(const std::vector<ShopValues>& shops, const Change& change = {}) {
  // A gpkg_contents row lists "shops" as a features table, and "shops" begins with fid and geom,
  // holds one TEXT column per carrier column in their order and ends with carrier; the refusal
  // tests break each of these in turn.
  std::string sql =
      "PRAGMA application_id = 1196444487;\n"
      "CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT "
      "NULL, identifier TEXT UNIQUE);\n"
      "INSERT INTO gpkg_contents VALUES ('shops', 'features', 'ドコモショップ');\n"
      "CREATE TABLE \"shops\" (\"fid\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"geom\" POINT";
  // fid is left out of the insert, so AUTOINCREMENT numbers the shops 1, 2... in insert order;
  // geom is always NULL and carrier a fixed literal.
  std::string insert = "INSERT INTO \"shops\" (\"geom\"";
  std::string values = "NULL";
  for (const Column& column : CarrierOf("docomo").collector.columns) {
    sql += ", \"" + std::string(column.name) + "\" TEXT";
    insert += ", \"" + std::string(column.name) + "\"";
    // One placeholder per column, in the order of the ShopValues bound to them.
    values += ", ?";
  }
  sql += ", \"carrier\" TEXT);\n";
  insert += ", \"carrier\") VALUES (" + values + ", 'docomo')";
  if (!change.replaced.empty()) {
    // Only the first occurrence is replaced; a `replaced` text not in the SQL is reported and the
    // SQL is left unchanged.
    const std::size_t at = sql.find(change.replaced);
    EXPECT_NE(at, std::string::npos) << change.replaced;
    if (at != std::string::npos) sql.replace(at, change.replaced.size(), change.by);
  }
  std::vector<std::vector<std::optional<std::string>>> rows;
  // Every value of a ShopValues is present, so a NULL can only come from the `afterwards` SQL.
  for (const ShopValues& shop : shops) rows.emplace_back(shop.begin(), shop.end());
  return DatabaseBytes(sql, insert, rows, change.afterwards);
}

// A database file as SQLite leaves it in WAL mode, as GIS programs leave a GeoPackage
// they opened: its header's write and read versions are 2.
std::string InWalMode(std::string database) {
  database[18] = database[19] = '\x02';
  return database;
}

TEST(DetectFormat, TheFirstBytesTellTheFormat) {
  // Csv is what is left over: only the full 16-byte SQLite header text with its NUL, the 4-byte
  // "PK\x03\x04", a whole UTF-8 byte order mark or "{" as the very first byte choose another
  // format, so 15 bytes of that text, "{" after a space or two bytes of the mark give Csv.
  const std::pair<std::string, OutputFormat> cases[] = {
      {std::string("SQLite format 3\0", 16), OutputFormat::GeoPackage},
      {DocomoGeoPackage({}), OutputFormat::GeoPackage},
      {"SQLite format 3", OutputFormat::Csv},
      {std::string("PK\x03\x04", 4), OutputFormat::Workbook},
      {"PK\x05\x06", OutputFormat::Csv},
      {"\xEF\xBB\xBF\"x\"", OutputFormat::CsvUtf8},
      {"\xEF\xBB\xBF{", OutputFormat::CsvUtf8},
      {"{\"type\"", OutputFormat::GeoJson},
      {"{", OutputFormat::GeoJson},
      {" {", OutputFormat::Csv},
      {"\xEF\xBB", OutputFormat::Csv},
      {Sj("\"ショップID\""), OutputFormat::Csv},
      {"", OutputFormat::Csv},
  };
  for (const auto& [bytes, format] : cases) {
    EXPECT_EQ(DetectFormat(bytes), format) << bytes;
  }
}

TEST(SplitCsv, QuotedFieldsHoldSeparatorsAndLineBreaks) {
  using Fields = std::vector<std::vector<std::string>>;
  // CR LF and LF both end a record; a lone CR outside quotes is text, CR LF inside quotes becomes
  // LF while "x\r\r\ny" keeps its first CR, and a trailing comma adds an empty last field.
  const struct {
    const char* text;
    Fields records;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"\"a,b\",\"c\"\"d\"\n", {{"a,b", "c\"d"}}, {1}},
      {"\"x\r\ny\",z\r\nw\r\n", {{"x\ny", "z"}, {"w"}}, {1, 3}},
      {"\"x\r\r\ny\"", {{"x\r\ny"}}, {1}},
      {"a\rb,c", {{"a\rb", "c"}}, {1}},
      {"\"a\",\r\n", {{"a", ""}}, {1}},
      {",\r\n\r\n", {{"", ""}, {""}}, {1, 2}},
      {"a\"b,c", {{"a\"b", "c"}}, {1}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CsvRecords split = SplitCsv(c.text);
    ASSERT_TRUE(split.records) << split.error;
    Fields records;
    std::vector<std::size_t> lines;
    for (const CsvRecord& record : *split.records) {
      records.push_back(record.fields);
      lines.push_back(record.line);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(SplitCsv, AQuoteThatNeverClosesOrTextAfterItIsAnError) {
  // An unclosed quote is named by the line it begins on, not the line the text ends on; any text
  // after a closing quote, even a space, is an error of that line.
  const std::pair<const char*, const char*> cases[] = {
      {"a\r\n\"b\r\nc", "the quoted field that begins on line 2 never ends"},
      {"\"a\"\"", "the quoted field that begins on line 1 never ends"},
      {"a\r\n\"b\"c,d", "line 2 has text after a closing quote"},
      {"\"b\" ,d", "line 1 has text after a closing quote"},
  };
  for (const auto& [text, error] : cases) {
    const CsvRecords split = SplitCsv(text);
    EXPECT_FALSE(split.records) << text;
    EXPECT_EQ(split.error, error) << text;
  }
}

TEST(ReadShopTable, ReadsTheShopsOfEveryFormat) {
  const std::string header = Header("docomo");
  // The first shop's name holds a quote and one value a line break, so both CSV encodings must
  // quote and read them back; `first` repeats the values as the reader should return them.
  const std::string shops = FormatRow({"0100001", "札幌\"本町\"店", "", "", "", "", "", "",
                                       "", "改行\nあり", "43.1", "141.3", "http://x/"}) +
                            FormatRow(DocomoShop("0100002", "札幌中央店"));
  const ShopValues first = {"0100001", "札幌\"本町\"店", "", "", "", "", "", "",
                            "", "改行\nあり", "43.1", "141.3", "http://x/"};
  // In the fid case the shops go in as fid 1 (0100002) and 2 (0100003); "fid = 4 - fid" makes them
  // 3 and 2, so reading by fid gives 0100003 first. A header alone or an empty GeoPackage still
  // names the carrier, a GeoJSON without a Feature names none.
  const struct {
    const char* name;
    std::string bytes;
    OutputFormat format;
    const char* carrier;  // its key; nullptr: none
    std::vector<ShopValues> shops;
  } cases[] = {
      {"code page 932", Sj(header + shops), OutputFormat::Csv, "docomo",
       {first, DocomoShop("0100002", "札幌中央店")}},
      {"UTF-8", "\xEF\xBB\xBF" + header + shops, OutputFormat::CsvUtf8, "docomo",
       {first, DocomoShop("0100002", "札幌中央店")}},
      {"header only", Sj(Header("au")), OutputFormat::Csv, "au", {}},
      {"lines without the last comma, ended by LF",
       "\xEF\xBB\xBF" + Header("docomo") + "0100002,札幌中央店,,,,,,,,,,,\n", OutputFormat::CsvUtf8,
       "docomo", {DocomoShop("0100002", "札幌中央店")}},
      {"GeoJSON", GeoJson({DocomoProperties(R"("0100001")"), DocomoProperties(R"("0100002")")}),
       OutputFormat::GeoJson, "docomo", {DocomoShop("0100001", ""), DocomoShop("0100002", "")}},
      {"GeoJSON without a shop", GeoJson({}), OutputFormat::GeoJson, nullptr, {}},
      {"GeoPackage", DocomoGeoPackage({first, DocomoShop("0100002", "札幌中央店")}),
       OutputFormat::GeoPackage, "docomo", {first, DocomoShop("0100002", "札幌中央店")}},
      {"GeoPackage in the order of fid, not of its rows",
       DocomoGeoPackage({DocomoShop("0100002", "b"), DocomoShop("0100003", "c")},
                        {.afterwards = "UPDATE shops SET fid = 4 - fid;"}),
       OutputFormat::GeoPackage, "docomo", {DocomoShop("0100003", "c"), DocomoShop("0100002", "b")}},
      {"GeoPackage without a shop, which names its carrier by its columns", DocomoGeoPackage({}),
       OutputFormat::GeoPackage, "docomo", {}},
      {"GeoPackage left in WAL mode", InWalMode(DocomoGeoPackage({first})), OutputFormat::GeoPackage,
       "docomo", {first}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    ASSERT_TRUE(read.table) << read.error;
    EXPECT_EQ(read.table->format, c.format);
    // Carriers are compared by address, so the table must point into the same Carriers entry
    // FindCarrier returns.
    EXPECT_EQ(read.table->carrier, c.carrier ? &CarrierOf(c.carrier) : nullptr);
    EXPECT_EQ(read.table->shops, c.shops);
  }
}

TEST(ReadShopTable, WhatCorvaneDidNotWriteIsRefusedWithTheReason) {
  const std::string header = Header("docomo");
  // Fields are counted as SplitCsv cuts them, so the trailing comma of "1","x", makes a third,
  // empty one; Features are numbered from 1, and the property count the reader wants includes the
  // carrier member.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"another header", "\"a\",\"b\"\r\n\"1\",\"2\",\r\n", "its first line names no carrier's columns"},
      {"UTF-8 without its mark", header, "its first line names no carrier's columns"},
      {"a column less", Sj(header) + "\"1\",\"x\",\r\n", "line 2 has 3 fields where the header has 13"},
      {"a line cut short", Sj(header) + "\"1\",\"x", "the quoted field that begins on line 2 never ends"},
      {"not UTF-8 after the mark", "\xEF\xBB\xBF" + header + "\"\xFF\",\r\n",
       "it begins as UTF-8 but is not UTF-8 throughout"},
      {"JSON cut short", GeoJson({DocomoProperties(R"("1")")}).substr(0, 120), "it is not complete JSON"},
      {"a JSON array", "{\"features\":[]}", "it is no GeoJSON FeatureCollection"},
      {"a Feature alone", R"({"type":"Feature","properties":{}})", "it is no GeoJSON FeatureCollection"},
      {"no Feature", R"({"type":"FeatureCollection","features":[{"type":"Point"}]})", "Feature 1 is no Feature"},
      {"no properties", R"({"type":"FeatureCollection","features":[{"type":"Feature"}]})",
       "Feature 1 has no properties"},
      {"no carrier", GeoJson({DocomoProperties(R"("1")", R"("x":"y")")}), "Feature 1 names no carrier"},
      {"an unknown carrier", GeoJson({DocomoProperties(R"("1")", R"("carrier":"ntt")")}),
       "Feature 1 names no carrier"},
      {"two carriers", GeoJson({DocomoProperties(R"("1")"), DocomoProperties(R"("2")", R"("carrier":"au")")}),
       "Feature 2 names au, those before it docomo"},
      {"a property missing", GeoJson({R"({"ショップID":"1","carrier":"docomo"})"}),
       "Feature 1 has 2 properties where docomo has 14"},
      {"a property that is no text",
       GeoJson({DocomoProperties("1")}),
       "Feature 1 has no text property \"ショップID\""},
      {"numbers for Features", R"({"type":"FeatureCollection","features":[1,2]})", "Feature 1 is no Feature"},
      {"null for a Feature", R"({"type":"FeatureCollection","features":[null]})", "Feature 1 is no Feature"},
      {"an array for a Feature", R"({"type":"FeatureCollection","features":[[]]})", "Feature 1 is no Feature"},
      {"true after a Feature",
       R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)" +
           DocomoProperties(R"("1")") + "},true]}",
       "Feature 2 is no Feature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    EXPECT_FALSE(read.table);
    EXPECT_EQ(read.error, c.error);
  }
}

// A CSV file's header names its carrier before any line after it is read, and each line
// is judged as it is read: the first line that shows the text is no shop file is the one
// named, whatever follows it.
TEST(ReadShopTable, ACsvFileIsRefusedAtTheFirstLineThatShowsItIsNone) {
  const std::string header = Header("docomo");
  // The header of the carrier of the most columns, and two fields more.
  const Carrier& widest = *std::ranges::max_element(
      Carriers(), {}, [](const Carrier& carrier) { return carrier.collector.columns.size(); });
  const std::string widestHeader = Header(widest.key);
  // The two bytes dropped are the header's CR LF, so the extra fields join its line.
  const std::string widestAndMore =
      widestHeader.substr(0, widestHeader.size() - 2) + ",\"x\",\"y\"\r\n";
  // Each case puts a later fault behind the first one, an unclosed quote after a foreign header,
  // more empty lines, an unclosed quote after a line of 13 commas and "x", 14 fields, and the
  // error must name the earlier.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"another header, then a quote that never closes", "\"a\",\"b\"\r\n\"c,d\r\n",
       "its first line names no carrier's columns"},
      {"the same in UTF-8", "\xEF\xBB\xBF\"a\"\r\n\"c,d\r\n", "its first line names no carrier's columns"},
      {"a header that is no valid CSV", "\"" + Sj(header), "its first line names no carrier's columns"},
      {"a carrier's columns and more", Sj(widestAndMore), "its first line names no carrier's columns"},
      {"a header, then line feeds", Sj(header) + "\n\n\n", "line 2 has 1 fields where the header has 13"},
      {"a header, then a line of commas", Sj(header) + std::string(1000, ','),
       "line 2 has 1001 fields where the header has 13"},
      {"a field too many before a quote that never closes",
       Sj(header) + FormatRow(DocomoShop("1", "a")) + std::string(13, ',') + "x\r\n\"",
       "line 3 has 14 fields where the header has 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    EXPECT_FALSE(read.table);
    EXPECT_EQ(read.error, c.error);
  }
}

// What each format writes of every carrier's shops reads back as the same values.
TEST(ReadShopTable, ReadsBackWhatEachFormatWrote) {
  for (const Carrier& carrier : Carriers()) {
    const auto columns = carrier.collector.columns;
    std::vector<Row> rows;
    for (int shop = 1; shop <= 3; ++shop) {
      Row row;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // Each value carries its column name, the shop number, a quote, a comma, a line break and
        // a full-width dash, which every format must quote or escape.
        row.push_back(Sj(std::string(columns[i].name) + " \"" + std::to_string(shop) + "\",\n－"));
      }
      rows.push_back(std::move(row));
    }
    // The second shop gets numbers for its position, so one shop has a map point and the others
    // none.
    rows[1][carrier.collector.roles.position->latitude] = "35.5";
    rows[1][carrier.collector.roles.position->longitude] = "139.25";
    for (const OutputFormatInfo& info : OutputFormats()) {
      // The workbook is not read back; the GeoPackage is read back below, from its writer.
      if (info.format == OutputFormat::Workbook || info.format == OutputFormat::GeoPackage) {
        continue;
      }
      SCOPED_TRACE(std::string(carrier.key) + ", " + std::string(info.key));
      const ShopFormat format{info.format, &carrier.collector, std::string(carrier.key)};
      std::string file = format.Opening();
      for (std::size_t i = 0; i < rows.size(); ++i) file += format.Shop(rows[i], SentText(), i == 0);
      file += format.Closing(true);

      const ReadTable read = ReadShopTable(file);
      ASSERT_TRUE(read.table) << read.error;
      EXPECT_EQ(read.table->format, info.format);
      EXPECT_EQ(read.table->carrier, &carrier);
      ASSERT_EQ(read.table->shops.size(), rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        ShopValues expected;
        // The read table holds UTF-8 whatever the file's encoding, so the expected values are the
        // rows converted with codepage::ToUtf8.
        for (const std::string& field : rows[i]) expected.push_back(codepage::ToUtf8(field));
        EXPECT_EQ(read.table->shops[i], expected);
      }
    }
  }
}

// A GeoPackage is read only as Corvane lays it out; anything else is refused with the
// first thing that is not, and no value of the file is told back.
TEST(ReadShopTable, AGeoPackageThatCorvaneDidNotWriteIsRefusedWithTheReason) {
  const std::vector<ShopValues> shops = {DocomoShop("0100001", "a"), DocomoShop("0100002", "b")};
  // Each variant is the whole two-shop GeoPackage with one SQL script run after the shops are in.
  const auto after = [&shops](std::string sql) {
    return DocomoGeoPackage(shops, {.afterwards = std::move(sql)});
  };
  const std::string whole = DocomoGeoPackage(shops);
  // Errors from SQLite itself carry its message in parentheses; shops are named by fid, an unknown
  // carrier such as 'ntt\nx' is refused without its value in the message, and a value is refused
  // as NULL, as a BLOB even of valid UTF-8 bytes, or as TEXT holding a cut-off sequence.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"SQLite's header alone", std::string("SQLite format 3\0", 16),
       "it is not a readable SQLite database (file is not a database)"},
      {"cut short", whole.substr(0, whole.size() / 2),
       "it is not a readable SQLite database (database disk image is malformed)"},
      {"an SQLite database, no GeoPackage", after("PRAGMA application_id = 0;"),
       "it is an SQLite database but no GeoPackage"},
      {"no gpkg_contents", after("DROP TABLE gpkg_contents;"),
       "it is a GeoPackage without gpkg_contents"},
      {"gpkg_contents a view",
       after("ALTER TABLE gpkg_contents RENAME TO c; CREATE VIEW gpkg_contents AS SELECT * FROM c;"),
       "it is a GeoPackage without gpkg_contents"},
      {"shops not listed", after("DELETE FROM gpkg_contents;"),
       "its GeoPackage has no feature table \"shops\""},
      {"shops listed as attributes", after("UPDATE gpkg_contents SET data_type = 'attributes';"),
       "its GeoPackage has no feature table \"shops\""},
      {"another table listed", after("UPDATE gpkg_contents SET table_name = 'stores';"),
       "its GeoPackage has no feature table \"shops\""},
      {"shops a view",
       after("ALTER TABLE shops RENAME TO stores; CREATE VIEW shops AS SELECT * FROM stores;"),
       "its GeoPackage has no feature table \"shops\""},
      {"no geom", after("ALTER TABLE shops DROP COLUMN geom;"),
       "the table \"shops\" does not begin with the columns fid and geom"},
      {"fid no key",
       DocomoGeoPackage({}, {.replaced = "INTEGER PRIMARY KEY AUTOINCREMENT", .by = "INTEGER"}),
       "the table \"shops\" does not begin with the columns fid and geom"},
      {"no carrier column", after("ALTER TABLE shops DROP COLUMN carrier;"),
       "the table \"shops\" does not end with the column carrier"},
      {"a column after carrier", after("ALTER TABLE shops ADD COLUMN x TEXT;"),
       "the table \"shops\" does not end with the column carrier"},
      {"a column renamed", after("ALTER TABLE shops RENAME COLUMN \"ショップ名\" TO \"店名\";"),
       "the table \"shops\" holds no carrier's columns"},
      {"a column missing", after("ALTER TABLE shops DROP COLUMN \"詳細ページ\";"),
       "the table \"shops\" holds no carrier's columns"},
      {"a column of numbers",
       DocomoGeoPackage(shops, {.replaced = "\"FAX番号\" TEXT", .by = "\"FAX番号\" INTEGER"}),
       "the column \"FAX番号\" of the table \"shops\" is not TEXT"},
      {"an unknown carrier", after("UPDATE shops SET carrier = 'ntt\nx' WHERE fid = 2;"),
       "shop 2 names no carrier"},
      {"no carrier named", after("UPDATE shops SET carrier = NULL;"), "shop 1 names no carrier"},
      {"another carrier named", after("UPDATE shops SET carrier = 'au' WHERE fid = 2;"),
       "shop 2 names au in a table of docomo's columns"},
      {"NULL", after("UPDATE shops SET \"ショップ名\" = NULL WHERE fid = 2;"),
       "shop 2 has no text in \"ショップ名\""},
      {"bytes", after("UPDATE shops SET \"住所\" = X'E69DB1';"), "shop 1 has no text in \"住所\""},
      {"text not UTF-8", after("UPDATE shops SET \"住所\" = CAST(X'E69D' AS TEXT) WHERE fid = 2;"),
       "shop 2 is not UTF-8 in \"住所\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    EXPECT_FALSE(read.table);
    EXPECT_EQ(read.error, c.error);
    // formatNotRead stays false: each of these is a file the reader tried and refused, unlike the
    // workbook below.
    EXPECT_FALSE(read.formatNotRead);
  }
}

// A workbook is Corvane's own, but compare reads the run's other files.
TEST(ReadShopTable, AWorkbookIsNotRead) {
  // Eight bytes beginning with "PK\x03\x04" suffice, as DetectFormat decides from the first four.
  const ReadTable read = ReadShopTable(std::string("PK\x03\x04\x14\x00\x06\x00", 8));
  EXPECT_FALSE(read.table);
  // formatNotRead tells a format compare does not read apart from a broken file.
  EXPECT_TRUE(read.formatNotRead);
  EXPECT_EQ(read.error, "compare does not read workbooks: compare the CSV, GeoJSON or "
                        "GeoPackage of the same run");
}

// What the GeoPackage's writer writes of every carrier's shops, with and without a map
// point, reads back as the same values in the same order; a GeoPackage without a shop
// still names its carrier.
TEST(ReadShopTable, ReadsBackWhatTheGeoPackageWriterWrote) {
  corvane::testing::TempDir folder;
  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    const auto columns = carrier.collector.columns;
    std::vector<ShopFields> shops;
    for (int shop = 1; shop <= 3; ++shop) {
      ShopFields fields;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // These values go to the writer as they are, with an apostrophe, the SQL string quote,
        // added to the quote, comma, line break and dash.
        fields.push_back(std::string(columns[i].name) + " \"" + std::to_string(shop) + "\",\n－'");
      }
      shops.push_back(std::move(fields));
    }
    shops[1][carrier.collector.roles.position->latitude] = "35.5";
    shops[1][carrier.collector.roles.position->longitude] = "139.25";
    shops[2][0] = "";
    // Each carrier is written twice, with all three shops and with none; the count in the file
    // name keeps the two files apart.
    for (const std::size_t count : {shops.size(), std::size_t{0}}) {
      const auto file = folder / (std::string(carrier.key) + std::to_string(count) + ".gpkg");
      std::size_t given = 0;
      std::string error;
      ASSERT_TRUE(WriteGeoPackage(
          file, carrier.collector, carrier.key,
          [&]() -> std::optional<ShopFields> {
            if (given == count) return std::nullopt;
            return shops[given++];
          },
          error))
          << error;

      const ReadTable read = ReadShopTable(testing::ReadBytes(file));
      ASSERT_TRUE(read.table) << read.error;
      EXPECT_EQ(read.table->format, OutputFormat::GeoPackage);
      EXPECT_EQ(read.table->carrier, &carrier);
      // With count 0 the expected list is empty, yet the carrier check above still requires the
      // file to name its carrier.
      EXPECT_EQ(read.table->shops, std::vector<ShopValues>(shops.begin(), shops.begin() + count));
    }
  }
}

}  // namespace
}  // namespace corvane::compare

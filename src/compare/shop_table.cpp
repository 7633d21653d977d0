#include "compare/shop_table.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "common/codepage.h"
#include "common/text.h"
#include "run/shop_file.h"

namespace corvane::compare {

namespace {

ReadTable Refused(std::string error) { return {std::nullopt, std::move(error)}; }

// The carrier whose column names are exactly `names`, in their order.
const Carrier* CarrierWithColumns(const std::vector<std::string>& names) {
  for (const Carrier& carrier : Carriers()) {
    const auto columns = carrier.collector.columns;
    if (std::equal(columns.begin(), columns.end(), names.begin(), names.end(),
                   [](const Column& column, const std::string& name) { return column.name == name; })) {
      return &carrier;
    }
  }
  return nullptr;
}

// The most columns any carrier has.
std::size_t MostColumns() {
  std::size_t most = 0;
  for (const Carrier& carrier : Carriers()) most = std::max(most, carrier.collector.columns.size());
  return most;
}

// A record as CsvScanner reads it: its first fields, as many as the reader keeps, and
// the number of all its fields.
struct ScannedRecord {
  CsvRecord record;
  std::size_t fieldCount = 0;
};

// Cuts CSV text into records of fields one record at a time, from its start to its end
// (see SplitCsv), so that a reader can judge each record before the next is read.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  // The record at the position, of which at most `keptFields` fields are kept: those
  // after them are read and counted only, so that a line of a million commas costs no
  // memory. None when the record is not valid CSV (see Error).
  std::optional<ScannedRecord> Next(std::size_t keptFields) {
    ScannedRecord scanned{{line_, {}}, 0};
    do {
      std::optional<std::string> field = NextField();
      if (!field) return std::nullopt;
      if (++scanned.fieldCount <= keptFields) scanned.record.fields.push_back(std::move(*field));
    } while (SkipComma());
    SkipLineBreak();
    return scanned;
  }

  const std::string& Error() const { return error_; }

 private:
  // The field at the position, which then stands on what follows it. A CR that ends no
  // line belongs to the field.
  std::optional<std::string> NextField() {
    if (pos_ < text_.size() && text_[pos_] == '"') return QuotedField();
    std::string field;
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineBreak()) field += text_[pos_++];
    return field;
  }

  // The text up to each quote or line break is taken whole.
  std::optional<std::string> QuotedField() {
    const std::size_t openedOn = line_;
    std::string field;
    ++pos_;
    while (pos_ < text_.size()) {
      const std::size_t special = std::min(text_.find_first_of("\"\r\n", pos_), text_.size());
      field.append(text_.substr(pos_, special - pos_));
      pos_ = special;
      if (pos_ == text_.size()) break;
      const char c = text_[pos_++];
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          field += '"';
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineBreak()) {
          return Failed("line " + std::to_string(line_) + " has text after a closing quote");
        }
        return field;
      }
      // A CR LF is a line feed; a CR alone stays.
      if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') continue;
      if (c == '\n') ++line_;
      field += c;
    }
    return Failed("the quoted field that begins on line " + std::to_string(openedOn) +
                  " never ends");
  }

  bool AtLineBreak() const {
    return text_.substr(pos_).starts_with("\r\n") || text_.substr(pos_).starts_with('\n');
  }

  bool SkipComma() {
    if (pos_ >= text_.size() || text_[pos_] != ',') return false;
    ++pos_;
    return true;
  }

  void SkipLineBreak() {
    if (text_.substr(pos_).starts_with("\r\n")) {
      pos_ += 2;
    } else if (text_.substr(pos_).starts_with('\n')) {
      pos_ += 1;
    } else {
      return;
    }
    ++line_;
  }

  std::nullopt_t Failed(std::string error) {
    error_ = std::move(error);
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::string error_;
};

// Reads the shops of a GeoJSON FeatureCollection as the parser meets its parts, without
// a document in memory: the collection's "type" and "features", each Feature's "type"
// and "properties", and each property's text, which goes into the shop's values as it is.
// Containers count as they open: the collection is at depth 1, the features array at 2,
// a Feature at 3, its properties at 4.
class FeatureCollectionReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return Value(Kind::Other); }
  bool boolean(bool) override { return Value(Kind::Other); }
  bool number_integer(number_integer_t) override { return Value(Kind::Other); }
  bool number_unsigned(number_unsigned_t) override { return Value(Kind::Other); }
  bool number_float(number_float_t, const string_t&) override { return Value(Kind::Other); }
  bool string(string_t& text) override { return Value(Kind::Text, &text); }
  bool binary(binary_t&) override { return Value(Kind::Other); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }

  bool start_object(std::size_t) override {
    if (!Value(Kind::Object)) return false;
    if (depth_ == 0) {
      inCollection_ = true;
    } else if (depth_ == 2 && inFeatures_) {
      inFeature_ = true;
      featureType_.clear();
      hasProperties_ = false;
      properties_.clear();
    } else if (depth_ == 3 && inFeature_ && key_ == "properties") {
      inProperties_ = hasProperties_ = true;
    }
    ++depth_;
    return true;
  }

  bool end_object() override {
    --depth_;
    if (depth_ == 3) inProperties_ = false;
    if (depth_ == 2 && inFeature_) {
      inFeature_ = false;
      return EndFeature();
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (!Value(Kind::Other)) return false;
    if (depth_ == 1 && inCollection_ && key_ == "features") inFeatures_ = hasFeatures_ = true;
    ++depth_;
    return true;
  }

  bool end_array() override {
    --depth_;
    if (depth_ == 1) inFeatures_ = false;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // The shops read, or why there are none; `parsed` when the parser reached the end.
  ReadTable Result(bool parsed) && {
    if (!error_.empty()) return Refused(error_);
    if (!parsed) return Refused("it is not complete JSON");
    if (collectionType_ != "FeatureCollection" || !hasFeatures_) {
      return Refused("it is no GeoJSON FeatureCollection");
    }
    return {std::move(table_), {}};
  }

 private:
  // What a value is, as far as the reader cares.
  enum class Kind { Text, Object, Other };

  // A value of the member named key_ at depth_, or of the features array, of `kind`;
  // `text` is a string's.
  bool Value(Kind kind, string_t* text = nullptr) {
    if (depth_ == 1 && key_ == "type") {
      collectionType_ = text != nullptr ? *text : "";
    } else if (depth_ == 2 && inFeatures_) {
      ++features_;
      // Only an object can be a Feature: a number, text or array among the features is
      // refused, never passed over as no shop.
      if (kind != Kind::Object) return Failed(FeatureName() + " is no Feature");
    } else if (depth_ == 3 && inFeature_ && key_ == "type") {
      featureType_ = text != nullptr ? *text : "";
    } else if (depth_ == 4 && inProperties_) {
      properties_.emplace_back(std::move(key_), text != nullptr ? std::optional(std::move(*text))
                                                              : std::nullopt);
    }
    return true;
  }

  // A Feature ends: its properties hold the columns of the carrier it names.
  bool EndFeature() {
    const std::string feature = FeatureName();
    if (featureType_ != "Feature") return Failed(feature + " is no Feature");
    if (!hasProperties_) return Failed(feature + " has no properties");
    const auto carrierKey = std::find_if(properties_.begin(), properties_.end(),
                                         [](const auto& property) { return property.first == "carrier"; });
    const Carrier* carrier = carrierKey != properties_.end() && carrierKey->second
                                 ? FindCarrier(*carrierKey->second)
                                 : nullptr;
    if (carrier == nullptr) return Failed(feature + " names no carrier");
    if (table_.carrier != nullptr && carrier != table_.carrier) {
      return Failed(feature + " names " + std::string(carrier->key) + ", those before it " +
                    std::string(table_.carrier->key));
    }
    table_.carrier = carrier;

    const auto columns = carrier->collector.columns;
    if (properties_.size() != columns.size() + 1) {
      return Failed(feature + " has " + std::to_string(properties_.size()) + " properties where " +
                    std::string(carrier->key) + " has " + std::to_string(columns.size() + 1));
    }
    ShopValues values(columns.size());
    std::vector<bool> found(columns.size(), false);
    for (auto& [name, text] : properties_) {
      const auto column = std::ranges::find(columns, std::string_view(name), &Column::name);
      if (column == columns.end() || !text) continue;
      const auto index = static_cast<std::size_t>(column - columns.begin());
      values[index] = std::move(*text);
      found[index] = true;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!found[i]) {
        return Failed(feature + " has no text property \"" + std::string(columns[i].name) + "\"");
      }
    }
    table_.shops.push_back(std::move(values));
    return true;
  }

  std::string FeatureName() const { return "Feature " + std::to_string(features_); }

  bool Failed(std::string error) {
    error_ = std::move(error);
    return false;
  }

  std::size_t depth_ = 0;
  string_t key_;
  bool inCollection_ = false;
  bool inFeatures_ = false;
  bool hasFeatures_ = false;
  bool inFeature_ = false;
  bool inProperties_ = false;
  bool hasProperties_ = false;
  std::string collectionType_;
  std::string featureType_;
  std::size_t features_ = 0;  // the Features met so far
  std::vector<std::pair<std::string, std::optional<std::string>>> properties_;
  ShopTable table_{OutputFormat::GeoJson, nullptr, {}};
  std::string error_;
};

// How an SQLite database file and a ZIP archive (which a workbook is) begin.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
constexpr std::string_view kZipHeader = "PK\x03\x04";

// What Corvane's GeoPackage holds (run/geopackage_file.h): SQLite's application ID
// 'GPKG', the feature table and the columns around the carrier's.
constexpr int kGeoPackageId = 0x47504B47;
constexpr std::string_view kShopTable = "shops";
constexpr std::string_view kKeyColumn = "fid";
constexpr std::string_view kGeometryColumn = "geom";
constexpr std::string_view kCarrierColumn = "carrier";

// A name as an SQL identifier, in double quotes.
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

// Why SQLite could not go on: its own words for the result code, which never hold text
// of the file.
std::string Unreadable(int code) {
  return "it is not a readable SQLite database (" + std::string(sqlite3_errstr(code)) + ")";
}

// Where SQLite's header holds the file format's write and read versions: 2 and 2 in WAL
// mode, 1 and 1 with a rollback journal.
constexpr std::size_t kWalVersions = 18;

// A database opened on bytes in memory, read-only and closed when it goes. Nothing that
// the file declares runs: no view, no trigger, no function outside SQLite's own.
class MemoryDatabase {
 public:
  explicit MemoryDatabase(std::string_view bytes) {
    result_ = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (result_ != SQLITE_OK) return;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    // Read-only, SQLite neither writes into the bytes nor frees them.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    unsigned flags = SQLITE_DESERIALIZE_READONLY;
    // A database in WAL mode (as GIS programs leave a GeoPackage they opened) cannot be
    // opened in memory: a copy whose header says "rollback journal" is, the database
    // file as it is without its WAL file.
    if (bytes.size() > kWalVersions + 1 && bytes[kWalVersions] == 2 &&
        bytes[kWalVersions + 1] == 2) {
      data = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
      if (data == nullptr) {
        result_ = SQLITE_NOMEM;
        return;
      }
      std::copy(bytes.begin(), bytes.end(), data);
      data[kWalVersions] = data[kWalVersions + 1] = 1;
      flags |= SQLITE_DESERIALIZE_FREEONCLOSE;
    }
    result_ = sqlite3_deserialize(db_, "main", data, size, size, flags);
  }
  ~MemoryDatabase() { sqlite3_close(db_); }
  MemoryDatabase(const MemoryDatabase&) = delete;
  MemoryDatabase& operator=(const MemoryDatabase&) = delete;

  // SQLITE_OK once the bytes are open.
  int Result() const { return result_; }
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  int result_ = SQLITE_OK;
};

// One query of Corvane's own SQL, its values bound, read row by row.
class Query {
 public:
  Query(const MemoryDatabase& database, const std::string& sql,
        std::initializer_list<std::string_view> values = {}) {
    result_ = sqlite3_prepare_v2(database.Handle(), sql.c_str(), -1, &statement_, nullptr);
    int index = 0;
    for (const std::string_view value : values) {
      if (result_ != SQLITE_OK) break;
      result_ = sqlite3_bind_text(statement_, ++index, value.data(), static_cast<int>(value.size()),
                                  SQLITE_STATIC);
    }
  }
  ~Query() { sqlite3_finalize(statement_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Steps to the next row; false after the last one and on a failure (Failed).
  bool Next() {
    if (result_ != SQLITE_OK && result_ != SQLITE_ROW) return false;
    result_ = sqlite3_step(statement_);
    return result_ == SQLITE_ROW;
  }
  bool Failed() const {
    return result_ != SQLITE_OK && result_ != SQLITE_ROW && result_ != SQLITE_DONE;
  }
  int Result() const { return result_; }

  bool IsText(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_TEXT; }
  // The column's value as text, "" for NULL.
  std::string_view Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text != nullptr ? std::string_view(text, static_cast<std::size_t>(
                                                        sqlite3_column_bytes(statement_, column)))
                           : std::string_view();
  }
  sqlite3_int64 Integer(int column) const { return sqlite3_column_int64(statement_, column); }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int result_ = SQLITE_OK;
};

// A column of the feature table as SQLite declares it.
struct TableColumn {
  std::string name;
  std::string type;
  bool key = false;     // the table's primary key
  bool stored = false;  // neither generated nor hidden
};

// Reads Corvane's GeoPackage: each step judges one part and says why it is none.
class GeoPackageReader {
 public:
  explicit GeoPackageReader(std::string_view bytes) : database_(bytes) {}

  ReadTable Read() {
    if (database_.Result() != SQLITE_OK) return Refused(Unreadable(database_.Result()));
    std::string error;
    if (!IsGeoPackage(error) || !HasShopTable(error)) return Refused(error);
    const Carrier* carrier = CarrierOfColumns(error);
    if (carrier == nullptr) return Refused(error);
    ShopTable table{OutputFormat::GeoPackage, carrier, {}};
    if (!ReadShops(table, error)) return Refused(error);
    return {std::move(table), {}};
  }

 private:
  bool IsGeoPackage(std::string& error) {
    Query id(database_, "PRAGMA application_id");
    if (!id.Next()) return Failed(id, error);
    if (id.Integer(0) != kGeoPackageId) {
      error = "it is an SQLite database but no GeoPackage";
      return false;
    }
    return true;
  }

  // gpkg_contents lists "shops" as features, and both are tables of rows.
  bool HasShopTable(std::string& error) {
    if (!IsTable("gpkg_contents", error)) {
      if (error.empty()) error = "it is a GeoPackage without gpkg_contents";
      return false;
    }
    Query contents(database_, "SELECT data_type FROM gpkg_contents WHERE table_name = ?",
                   {kShopTable});
    bool features = false;
    while (contents.Next()) features = contents.IsText(0) && contents.Text(0) == "features";
    if (contents.Failed()) return Failed(contents, error);
    if (!features || !IsTable(kShopTable, error)) {
      if (error.empty()) error = "its GeoPackage has no feature table \"shops\"";
      return false;
    }
    return true;
  }

  // Whether `name` is a table of rows, no view nor virtual table; `error` is set only
  // when SQLite failed.
  bool IsTable(std::string_view name, std::string& error) {
    Query table(database_,
                "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? AND "
                "sql LIKE 'CREATE TABLE%'",
                {name});
    if (table.Next()) return true;
    if (table.Failed()) Failed(table, error);
    return false;
  }

  // fid (the key) and geom, the columns of one carrier, each TEXT, and carrier (TEXT).
  const Carrier* CarrierOfColumns(std::string& error) {
    Query info(database_, "SELECT name, type, pk, hidden FROM pragma_table_xinfo(?) ORDER BY cid",
               {kShopTable});
    std::vector<TableColumn> columns;
    while (info.Next()) {
      columns.push_back({std::string(info.Text(0)), std::string(info.Text(1)),
                         info.Integer(2) == 1, info.Integer(3) == 0});
    }
    if (info.Failed()) {
      Failed(info, error);
      return nullptr;
    }
    const auto named = [&columns](std::size_t index, std::string_view name) {
      return index < columns.size() && columns[index].name == name && columns[index].stored;
    };
    if (!named(0, kKeyColumn) || !columns[0].key || !named(1, kGeometryColumn)) {
      error = "the table \"shops\" does not begin with the columns fid and geom";
      return nullptr;
    }
    if (columns.size() < 3 || !named(columns.size() - 1, kCarrierColumn)) {
      error = "the table \"shops\" does not end with the column carrier";
      return nullptr;
    }
    std::vector<std::string> names;
    for (std::size_t i = 2; i + 1 < columns.size(); ++i) names.push_back(columns[i].name);
    const Carrier* carrier = CarrierWithColumns(names);
    if (carrier == nullptr) {
      error = "the table \"shops\" holds no carrier's columns";
      return nullptr;
    }
    for (std::size_t i = 2; i < columns.size(); ++i) {
      if (!columns[i].stored || !text::EqualsIgnoreCase(columns[i].type, "TEXT")) {
        error = "the column \"" + columns[i].name + "\" of the table \"shops\" is not TEXT";
        return nullptr;
      }
    }
    return carrier;
  }

  // Every row in the order of fid: the text of each of the carrier's columns, and the
  // carrier's key.
  bool ReadShops(ShopTable& table, std::string& error) {
    const auto columns = table.carrier->collector.columns;
    std::string sql = "SELECT ";
    for (const Column& column : columns) sql += Quoted(column.name) + ", ";
    sql += Quoted(kCarrierColumn) + " FROM " + Quoted(kShopTable) + " ORDER BY " +
           Quoted(kKeyColumn);
    Query rows(database_, sql);
    const int carrierColumn = static_cast<int>(columns.size());
    while (rows.Next()) {
      const std::string shop = "shop " + std::to_string(table.shops.size() + 1);
      const Carrier* named =
          rows.IsText(carrierColumn) ? FindCarrier(rows.Text(carrierColumn)) : nullptr;
      if (named == nullptr) {
        error = shop + " names no carrier";
        return false;
      }
      if (named != table.carrier) {
        error = shop + " names " + std::string(named->key) + " in a table of " +
                std::string(table.carrier->key) + "'s columns";
        return false;
      }
      ShopValues values;
      values.reserve(columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        const std::string name(columns[i].name);
        if (!rows.IsText(column)) {
          error = shop + " has no text in \"" + name + "\"";
          return false;
        }
        if (!codepage::IsUtf8(rows.Text(column))) {
          error = shop + " is not UTF-8 in \"" + name + "\"";
          return false;
        }
        values.emplace_back(rows.Text(column));
      }
      table.shops.push_back(std::move(values));
    }
    return !rows.Failed() || Failed(rows, error);
  }

  static bool Failed(const Query& query, std::string& error) {
    error = Unreadable(query.Result());
    return false;
  }

  MemoryDatabase database_;
};

}  // namespace

OutputFormat DetectFormat(std::string_view bytes) {
  if (bytes.starts_with(kSqliteHeader)) return OutputFormat::GeoPackage;
  if (bytes.starts_with(kZipHeader)) return OutputFormat::Workbook;
  if (bytes.starts_with(kUtf8Mark)) return OutputFormat::CsvUtf8;
  if (bytes.starts_with('{')) return OutputFormat::GeoJson;
  return OutputFormat::Csv;
}

ReadTable ReadShopTable(std::string_view bytes) {
  switch (DetectFormat(bytes)) {
    case OutputFormat::Csv: {
      // The first line is decoded and judged on its own, so that a file whose header
      // names no carrier is refused before the rest is decoded. A line feed is never
      // part of a two-byte character.
      const std::size_t lineEnd = bytes.find('\n');
      const std::string_view firstLine =
          lineEnd == std::string_view::npos ? bytes : bytes.substr(0, lineEnd + 1);
      ReadTable header = ReadCsvShops(codepage::ToUtf8(firstLine), OutputFormat::Csv);
      if (!header.table || firstLine.size() == bytes.size()) return header;
      return ReadCsvShops(codepage::ToUtf8(bytes), OutputFormat::Csv);
    }
    case OutputFormat::CsvUtf8: {
      const std::string_view text = bytes.substr(kUtf8Mark.size());
      if (!codepage::IsUtf8(text)) return Refused("it begins as UTF-8 but is not UTF-8 throughout");
      return ReadCsvShops(text, OutputFormat::CsvUtf8);
    }
    case OutputFormat::GeoJson: return ReadGeoJsonShops(bytes);
    case OutputFormat::GeoPackage: return ReadGeoPackageShops(bytes);
    case OutputFormat::Workbook: return {std::nullopt, std::string(kWorkbookNotRead), true};
  }
  return Refused("its format is unknown");
}

CsvRecords SplitCsv(std::string_view text) {
  CsvScanner scanner(text);
  std::vector<CsvRecord> records;
  while (!scanner.AtEnd()) {
    std::optional<ScannedRecord> scanned = scanner.Next(std::numeric_limits<std::size_t>::max());
    if (!scanned) return {std::nullopt, scanner.Error()};
    records.push_back(std::move(scanned->record));
  }
  return {std::move(records), {}};
}

ReadTable ReadCsvShops(std::string_view utf8, OutputFormat format) {
  CsvScanner scanner(utf8);
  if (scanner.AtEnd()) return Refused("it is empty");
  // A line of more fields than any carrier's columns is no header; one more is kept so
  // that it matches none.
  const std::optional<ScannedRecord> header = scanner.Next(MostColumns() + 1);
  ShopTable table{format, header ? CarrierWithColumns(header->record.fields) : nullptr, {}};
  if (table.carrier == nullptr) return Refused("its first line names no carrier's columns");

  const std::size_t columns = table.carrier->collector.columns.size();
  while (!scanner.AtEnd()) {
    std::optional<ScannedRecord> scanned = scanner.Next(columns + 1);
    if (!scanned) return Refused(scanner.Error());
    std::vector<std::string>& fields = scanned->record.fields;
    std::size_t fieldCount = scanned->fieldCount;
    // Corvane ends every shop's line with a comma.
    if (fieldCount == columns + 1 && fields.back().empty()) --fieldCount;
    if (fieldCount != columns) {
      return Refused("line " + std::to_string(scanned->record.line) + " has " +
                     std::to_string(fieldCount) + " fields where the header has " +
                     std::to_string(columns));
    }
    // Exactly as many strings as columns: a shop's values take no room beyond them.
    table.shops.emplace_back(std::make_move_iterator(fields.begin()),
                             std::make_move_iterator(fields.begin() + columns));
  }
  return {std::move(table), {}};
}

ReadTable ReadGeoJsonShops(std::string_view bytes) {
  FeatureCollectionReader reader;
  const bool parsed = nlohmann::json::sax_parse(bytes, &reader);
  return std::move(reader).Result(parsed);
}

ReadTable ReadGeoPackageShops(std::string_view bytes) {
  if (!bytes.starts_with(kSqliteHeader)) return Refused("it is no SQLite database");
  return GeoPackageReader(bytes).Read();
}

}  // namespace corvane::compare

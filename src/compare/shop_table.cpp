#include "compare/shop_table.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/codepage.h"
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

}  // namespace

OutputFormat DetectFormat(std::string_view bytes) {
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

}  // namespace corvane::compare

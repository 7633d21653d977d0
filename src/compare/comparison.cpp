#include "compare/comparison.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/codepage.h"
#include "run/csv_lines.h"
#include "run/shop_file.h"

namespace corvane::compare {

namespace {

// Where the shops of each id stand in a table, in the table's order.
using ShopsById = std::unordered_map<std::string_view, std::vector<std::size_t>>;

ShopsById IndexById(const ShopTable& table, std::size_t idColumn) {
  ShopsById shops;
  shops.reserve(table.shops.size());
  for (std::size_t i = 0; i < table.shops.size(); ++i) {
    shops[table.shops[i][idColumn]].push_back(i);
  }
  return shops;
}

// A report line's kind, padded so that the ids line up.
constexpr std::string_view kAdded = "added    ";
constexpr std::string_view kRemoved = "removed  ";
constexpr std::string_view kChanged = "changed  ";
constexpr std::string_view kDuplicate = "duplicate";

// Text of a file as the terminal report shows it: quotes, backslashes and control
// characters escaped as in JSON, DEL and the C1 controls (which a terminal may take as
// commands too) included, so that no value breaks a line of the report or reaches the
// terminal as anything but text. Values are UTF-8; a byte that is not is shown as U+FFFD.
std::string Escaped(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (std::size_t pos = 0; pos < value.size();) {
    const std::size_t start = pos;
    const std::optional<char32_t> character = codepage::NextUtf8CodePoint(value, pos);
    if (!character) {
      escaped += "\xEF\xBF\xBD";
      ++pos;
      continue;
    }
    switch (*character) {
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      case '\b': escaped += "\\b"; break;
      case '\f': escaped += "\\f"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default:
        if (*character < 0x20 || (*character >= 0x7F && *character <= 0x9F)) {
          char unit[8];
          std::snprintf(unit, sizeof unit, "\\u%04x", static_cast<unsigned>(*character));
          escaped += unit;
        } else {
          escaped += value.substr(start, pos - start);
        }
    }
  }
  return escaped;
}

// A column's value in double quotes.
std::string Quoted(std::string_view value) { return '"' + Escaped(value) + '"'; }

// A shop's line: its id and name escaped like the values, so that neither can forge a
// line of the report.
std::string Line(std::string_view kind, const ShopName& shop, const std::string& note = {}) {
  return std::string(kind) + ' ' + Escaped(shop.id) + ' ' + Escaped(shop.name) + note + '\n';
}

// The code page 932 form of a character; empty for one without a form.
std::string FormOf(char32_t character) {
  return character <= 0xFFFF ? codepage::FromCodeUnit(static_cast<std::uint16_t>(character))
                             : std::string();
}

// Whether `sent`, a value of a UTF-8 file, is `held`, a value of the code page 932 CSV
// file (in UTF-8, as it was read), as a run makes the one from the other. The CSV file
// holds each character in its code page 932 form, so the look-alikes that share a form
// are one character there (¥ and "\", 〜 and ～, − and －), and a character without a
// form became "?" where the service sent it as it is but nothing where it sent a
// "\uXXXX" escape (run/sent_text.h). So the characters are compared by their forms, and
// between two of them `held` holds as many "?" as `sent`, or up to one more for each
// character of `sent` without a form there.
bool SameInCodePage932(std::string_view held, std::string_view sent) {
  std::size_t heldPos = 0;
  std::size_t sentPos = 0;
  while (true) {
    // The "?" of each up to its next character with another form.
    std::size_t heldMarks = 0;
    while (heldPos < held.size() && held[heldPos] == '?') ++heldMarks, ++heldPos;
    std::size_t sentMarks = 0;
    std::size_t withoutForm = 0;
    std::string sentForm;
    while (sentPos < sent.size() && sentForm.empty()) {
      const std::optional<char32_t> character = codepage::NextUtf8CodePoint(sent, sentPos);
      if (!character) return false;  // not read from a UTF-8 file
      if (*character == '?') {
        ++sentMarks;
      } else if ((sentForm = FormOf(*character)).empty()) {
        ++withoutForm;
      }
    }
    if (heldMarks < sentMarks || heldMarks > sentMarks + withoutForm) return false;
    if (heldPos == held.size() || sentForm.empty()) {
      return heldPos == held.size() && sentForm.empty();
    }
    const std::optional<char32_t> character = codepage::NextUtf8CodePoint(held, heldPos);
    if (!character || FormOf(*character) != sentForm) return false;
  }
}

}  // namespace

Comparison CompareShops(const ShopTable& before, const ShopTable& after) {
  Comparison comparison;
  const Carrier* carrier = before.carrier != nullptr ? before.carrier : after.carrier;
  if (carrier == nullptr) return comparison;
  const Collector& collector = carrier->collector;
  const auto nameOf = [&collector](const ShopValues& shop) {
    return ShopName{shop[collector.roles.id], shop[collector.roles.name]};
  };

  // Between the code page 932 CSV file and a UTF-8 file, values are compared as the CSV
  // file can hold them, so that the files of one run hold the same shops.
  const bool oldInCodePage932 = before.format == OutputFormat::Csv;
  const bool oneInCodePage932 = oldInCodePage932 != (after.format == OutputFormat::Csv);
  const auto same = [&](const std::string& old, const std::string& now) {
    if (old == now) return true;
    if (!oneInCodePage932) return false;
    return oldInCodePage932 ? SameInCodePage932(old, now) : SameInCodePage932(now, old);
  };

  const ShopsById earlier = IndexById(before, collector.roles.id);
  const ShopsById later = IndexById(after, collector.roles.id);
  std::vector<bool> paired(before.shops.size(), false);
  std::unordered_map<std::string_view, std::size_t> taken;  // shops of an id paired so far
  for (const ShopValues& shop : after.shops) {
    const std::string_view id = shop[collector.roles.id];
    const auto candidates = earlier.find(id);
    const std::size_t occurrence = taken[id]++;
    if (candidates == earlier.end() || occurrence >= candidates->second.size()) {
      comparison.added.push_back(nameOf(shop));
      continue;
    }
    const std::size_t partner = candidates->second[occurrence];
    paired[partner] = true;
    ChangedShop changed{nameOf(shop), {}};
    for (std::size_t column = 0; column < collector.columns.size(); ++column) {
      const std::string& old = before.shops[partner][column];
      if (!same(old, shop[column])) {
        changed.columns.push_back({collector.columns[column].name, old, shop[column]});
      }
    }
    if (changed.columns.empty()) {
      ++comparison.unchanged;
    } else {
      comparison.changed.push_back(std::move(changed));
    }
  }
  for (std::size_t i = 0; i < before.shops.size(); ++i) {
    if (!paired[i]) comparison.removed.push_back(nameOf(before.shops[i]));
  }

  // Each id held by more than one shop of either file, once, where it first appears.
  const auto count = [](const ShopsById& shops, std::string_view id) {
    const auto found = shops.find(id);
    return found == shops.end() ? 0 : static_cast<int>(found->second.size());
  };
  std::unordered_map<std::string_view, bool> told;
  for (const ShopTable* table : {&before, &after}) {
    for (const ShopValues& shop : table->shops) {
      const std::string_view id = shop[collector.roles.id];
      const int inBefore = count(earlier, id);
      const int inAfter = count(later, id);
      if ((inBefore > 1 || inAfter > 1) && !std::exchange(told[id], true)) {
        comparison.duplicates.push_back({nameOf(shop), inBefore, inAfter});
      }
    }
  }
  return comparison;
}

std::string SummaryLine(const Comparison& comparison) {
  std::string line = std::to_string(comparison.added.size()) + " added, " +
                     std::to_string(comparison.removed.size()) + " removed, " +
                     std::to_string(comparison.changed.size()) + " changed, " +
                     std::to_string(comparison.unchanged) + " unchanged";
  if (!comparison.duplicates.empty()) {
    line += ", " + std::to_string(comparison.duplicates.size()) + " duplicate shop IDs";
  }
  return line;
}

std::string TextReport(const Comparison& comparison) {
  std::string report;
  for (const ShopName& shop : comparison.added) report += Line(kAdded, shop);
  for (const ShopName& shop : comparison.removed) report += Line(kRemoved, shop);
  for (const ChangedShop& changed : comparison.changed) {
    report += Line(kChanged, changed.shop);
    for (const ColumnChange& column : changed.columns) {
      report += "    " + std::string(column.column) + ": " + Quoted(column.before) + " → " +
                Quoted(column.after) + '\n';
    }
  }
  for (const DuplicateId& duplicate : comparison.duplicates) {
    report += Line(kDuplicate, duplicate.shop,
                   " (" + std::to_string(duplicate.before) + " in the older file, " +
                       std::to_string(duplicate.after) + " in the newer)");
  }
  return report + SummaryLine(comparison) + '\n';
}

std::string CsvReport(const Comparison& comparison, OutputFormat format) {
  static constexpr std::array<Column, 6> kColumns{
      {{"change"}, {"shop ID"}, {"shop name"}, {"column"}, {"old"}, {"new"}}};
  const bool codePage932 = format == OutputFormat::Csv;
  std::string file = codePage932 ? "" : std::string(kUtf8Mark);
  file += HeaderLine(kColumns) + "\r\n";
  const auto add = [&file, codePage932](Row row) {
    if (codePage932) {
      for (std::string& field : row) field = codepage::Sjis(field);
    }
    file += FormatRow(row);
  };
  for (const ShopName& shop : comparison.added) add({"added", shop.id, shop.name, "", "", ""});
  for (const ShopName& shop : comparison.removed) add({"removed", shop.id, shop.name, "", "", ""});
  for (const ChangedShop& changed : comparison.changed) {
    for (const ColumnChange& column : changed.columns) {
      add({"changed", changed.shop.id, changed.shop.name, std::string(column.column), column.before,
           column.after});
    }
  }
  for (const DuplicateId& duplicate : comparison.duplicates) {
    add({"duplicate", duplicate.shop.id, duplicate.shop.name, "", std::to_string(duplicate.before),
         std::to_string(duplicate.after)});
  }
  return file;
}

}  // namespace corvane::compare

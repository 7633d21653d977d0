// What changed between two shop files of one carrier: the shops added, removed and
// changed, told apart by the carrier's shop id column, and the report of it for a
// terminal and as a CSV file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "compare/shop_table.h"
#include "run/output_format.h"

namespace corvane::compare {

// A shop as the report names it.
struct ShopName {
  std::string id;
  std::string name;
  bool operator==(const ShopName&) const = default;
};

struct ColumnChange {
  std::string_view column;  // the column's name
  std::string before;
  std::string after;
  bool operator==(const ColumnChange&) const = default;
};

struct ChangedShop {
  ShopName shop;  // as the newer file names it
  std::vector<ColumnChange> columns;
  bool operator==(const ChangedShop&) const = default;
};

// A shop id that more than one shop of a file holds.
struct DuplicateId {
  ShopName shop;  // the first shop that holds it
  int before = 0;  // how many shops hold it in the older file
  int after = 0;   // and in the newer one
  bool operator==(const DuplicateId&) const = default;
};

struct Comparison {
  std::vector<ShopName> added;        // in the newer file's order
  std::vector<ShopName> removed;      // in the older file's order
  std::vector<ChangedShop> changed;   // in the newer file's order
  std::size_t unchanged = 0;
  std::vector<DuplicateId> duplicates;  // in the order the ids first appear, older file first

  // Whether both files hold the same shops with the same values.
  bool Same() const { return added.empty() && removed.empty() && changed.empty(); }
};

// Compares the shops of two tables of one carrier (a table without a carrier has no
// shop). Shops are paired by their id: the first shop of an id in the older table with
// the first of that id in the newer one, the second with the second, and so on, so a
// duplicate id is never merged away; a shop left without a partner was added or
// removed. Between the code page 932 CSV file and a UTF-8 file the values are compared
// as code page 932 holds them: a character is the same as its look-alike of the same
// form (¥ and "\"), and a character without a form the same as the "?" or the nothing
// the run made of it, so the files of one run hold the same shops. A changed value is
// told as each file holds it.
Comparison CompareShops(const ShopTable& before, const ShopTable& after);

// The report for a terminal, UTF-8: a line per shop added, removed or changed (its id
// and name), under each changed shop a line per changed column, `column: "old" →
// "new"`, a line per duplicate id, and last the summary line. Ids, names and values are
// escaped as in JSON, control characters all as escapes, so that what a file holds can
// neither forge a line nor send the terminal a command.
std::string TextReport(const Comparison& comparison);

// "1 added, 1 removed, 1 changed, 138 unchanged" and, when there are any, ", 2 duplicate
// shop IDs".
std::string SummaryLine(const Comparison& comparison);

// The same report as a CSV file of the lines Corvane writes (every field quoted and
// followed by a comma, CR LF), encoded as a file of `format` is: code page 932 for the
// CSV file, UTF-8 after a byte-order mark otherwise. One line per shop added, removed
// or duplicated, and per changed column.
std::string CsvReport(const Comparison& comparison, OutputFormat format);

}  // namespace corvane::compare

/*
 * Builds the CSV's text lines: a header whose column names are converted by codepage::Sjis and
 * quoted, and data rows that quote every field.
 */
#include "run/csv_lines.h"

#include "common/codepage.h"

namespace corvane {

std::string HeaderLine(std::span<const Column> columns) {
  std::string line;
  for (const Column& column : columns) {
    if (!line.empty()) line += ',';
    line += '"';
    line += codepage::Sjis(column.name);
    line += '"';
  }
  return line;
}

std::string FormatRow(const Row& row) {
  std::string line;
  for (const std::string& field : row) {
    line += '"';
    for (char c : field) {
      switch (c) {
        case '"': line += "\"\""; break;
        case '\0': break;
        case '\n': line += "\r\n"; break;
        default: line += c;
      }
    }
    // The comma follows every field, the last one too, so fields a and b give "a","b", and then CR
    // LF.
    line += "\",";
  }
  line += "\r\n";
  return line;
}

}  // namespace corvane

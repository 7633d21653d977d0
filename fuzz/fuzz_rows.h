// Rows for the fuzz programs of the collectors' parsers.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

#include "common/codepage.h"
#include "run/collector.h"

namespace corvane::fuzz {

// A row as the run makes it: every column's initial value in code page 932.
inline Row FreshRow(std::span<const Column> columns) {
  Row row;
  row.reserve(columns.size());
  for (const Column& column : columns) row.push_back(codepage::Sjis(column.initial));
  return row;
}

// Marks every column of `columns` with a value no parser writes, so that a check can
// tell the columns a parser must leave alone.
inline void MarkColumns(Row& row, std::initializer_list<std::size_t> columns) {
  for (const std::size_t column : columns) row[column] = "\x01untouched " + std::to_string(column);
}

inline bool Untouched(const Row& row, std::size_t column) {
  return row[column] == "\x01untouched " + std::to_string(column);
}

}  // namespace corvane::fuzz

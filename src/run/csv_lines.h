// The lines of the code page 932 CSV file: CR LF after every line, one header line of
// the carrier's column names, then one line per shop with every field quoted and
// followed by a comma.
#pragma once

#include <span>
#include <string>

#include "run/collector.h"

namespace corvane {

// The header line of a carrier's columns, code page 932, without its line end: every
// name in double quotes, separated by commas.
std::string HeaderLine(std::span<const Column> columns);

// One data line with its CR LF: for every field a double quote, the field with its
// double quotes doubled and zero bytes dropped, a double quote and a comma. A line feed
// inside a field is stored as CR LF, like the one that ends the line.
std::string FormatRow(const Row& row);

}  // namespace corvane

// corvane-cli compare OLD NEW [--output FILE]: the shops added, removed and changed
// between two files that Corvane wrote of one carrier, in any of its formats but the
// workbook (compare/shop_table.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace corvane::cli {

// The exit statuses of the comparison, as diff has them.
enum CompareStatus {
  kCompareSame = 0,
  kCompareDifferent = 1,
  kCompareTrouble = 2,  // a usage error, a file that cannot be read or compared
};

// Compares with the arguments after "compare": the report goes to `out`, or as CSV to
// the file of --output with only its summary line to `out`; a reason for trouble goes
// to `err` on one line.
int RunCompare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

const std::string& CompareUsageText();

}  // namespace corvane::cli

// The output CSV file: code page 932, CR LF after every line, one header line of the
// carrier's column names, then one line per shop with every field quoted and followed
// by a comma.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "run/collector.h"

namespace corvane {

// The header line of a carrier's columns, code page 932, without its line end: every
// name in double quotes, separated by commas.
std::string HeaderLine(std::span<const Column> columns);

// One data line with its CR LF: for every field a double quote, the field with its
// double quotes doubled and zero bytes dropped, a double quote and a comma. A line feed
// inside a field is stored as CR LF, like the one that ends the line.
std::string FormatRow(const Row& row);

// The CSV file of a run. Its lines go to a file beside it, "<name>.part", which Commit
// moves into place in one step: a reader never sees half a file, and a run that ends
// early, or a process that is killed, never damages the file it would replace. A target
// that exists but is no regular file (a device, a pipe) is written directly.
class CsvFile {
 public:
  CsvFile() = default;
  ~CsvFile();  // discards what was not committed
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // Creates the part file beside `path`, or empties one left by an earlier run.
  bool Open(const std::filesystem::path& path);
  // Writes the text and CR LF; false once any write has failed.
  bool WriteLine(std::string_view line);
  bool WriteRaw(std::string_view bytes);
  // Flushes and closes the part file and puts it in the place of the file; false, with
  // the part file removed, when anything written did not reach the disk.
  bool Commit();
  // Closes and removes the part file; the file keeps what it held.
  void Discard();

  // The file that holds the lines until they are committed.
  static std::filesystem::path PartFile(const std::filesystem::path& path);

 private:
  bool Close();

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;     // the target, while a part file stands for it
  bool failed_ = false;
};

}  // namespace corvane

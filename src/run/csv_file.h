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

// The name a CSV file is saved under: ".csv" is appended unless the name already ends
// in an extension ".csv", in any case ("a" and "a.txt" become "a.csv" and "a.txt.csv").
std::filesystem::path WithCsvExtension(const std::filesystem::path& chosen);

class CsvFile {
 public:
  CsvFile() = default;
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // Creates the file or empties an existing one.
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes the text and CR LF; false once any write has failed.
  bool WriteLine(std::string_view line);
  bool WriteRaw(std::string_view bytes);
  // Flushes and closes; false when anything written did not reach the file.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace corvane

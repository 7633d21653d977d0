/*
 * Writes a run's CSV lines in code page 932 to a part file beside the target, which Commit renames
 * into place and Discard or the destructor removes. Write failures stick in failed_ until the next
 * Open, so Commit can tell whether anything was lost. A target that exists but is no regular file
 * is written directly, with path_ left empty so that nothing is renamed or removed.
 */
#include "run/csv_file.h"

#include "common/codepage.h"
#include "common/file_path.h"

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
    // Every field, the last one too, ends with a comma. Fields a and b give "a","b", and then CR
    // LF.
    line += "\",";
  }
  line += "\r\n";
  return line;
}

CsvFile::~CsvFile() { Discard(); }

std::filesystem::path CsvFile::PartFile(const std::filesystem::path& path) {
  std::filesystem::path part = path;
  part += ".part";
  return part;
}

bool CsvFile::Open(const std::filesystem::path& path) {
  Discard();
  failed_ = false;
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    file_ = OpenFile(path, "wb");
    return file_ != nullptr;
  }
  path_ = path;
  file_ = OpenFile(PartFile(path), "wb");
  return file_ != nullptr;
}

bool CsvFile::WriteLine(std::string_view line) {
  return WriteRaw(line) && WriteRaw("\r\n");
}

bool CsvFile::WriteRaw(std::string_view bytes) {
  // A failure is sticky: after one short write, every later write fails until Open clears failed_.
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool CsvFile::Commit() {
  if (file_ == nullptr) return false;
  std::error_code error;
  // The rename runs only when the close succeeded and a part file stands for the target. A direct
  // write has nothing to move.
  if (Close() && !path_.empty()) std::filesystem::rename(PartFile(path_), path_, error);
  if (failed_ || error) {
    Discard();
    return false;
  }
  path_.clear();
  return true;
}

void CsvFile::Discard() {
  Close();
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(PartFile(path_), ignored);
  path_.clear();
}

bool CsvFile::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace corvane

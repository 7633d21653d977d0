#include "cli/cli_compare.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "cli/cli_options.h"
#include "common/file_path.h"
#include "compare/comparison.h"
#include "run/replacing_file.h"

namespace corvane::cli {

namespace {

struct CompareOptions {
  std::vector<std::string> files;  // OLD and NEW
  std::optional<std::filesystem::path> output;  // the report's file
  bool help = false;
};

struct ParsedCompare {
  std::optional<CompareOptions> options;
  std::string error;
};

ParsedCompare ParseCompare(const std::vector<std::string>& arguments) {
  CompareOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      return {options, {}};
    }
    if (argument == "--output" || argument.starts_with("--output=")) {
      std::string value;
      if (argument != "--output") {
        value = argument.substr(std::strlen("--output="));
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      if (value.empty()) return {std::nullopt, "--output needs a file name"};
      options.output = OutputFile(value, OutputFormat::Csv);
      if (!options.output) {
        return {std::nullopt, "--output needs a file name, not the folder '" + value + "'"};
      }
    } else if (argument.starts_with("--")) {
      return {std::nullopt, "unknown option '" + argument + "' (see corvane-cli compare --help)"};
    } else {
      options.files.push_back(argument);
    }
  }
  if (options.files.size() != 2) {
    return {std::nullopt, "compare takes two files, OLD and NEW (see corvane-cli compare --help)"};
  }
  return {options, {}};
}

// The bytes of a file, or why it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& name, std::string& error) {
  const std::filesystem::path path = PathFromUtf8(name);
  const auto close = [](std::FILE* file) { std::fclose(file); };
  const std::unique_ptr<std::FILE, decltype(close)> file(OpenFile(path, "rb"), close);
  if (file == nullptr) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  // The file's size, where it has one, is taken at once rather than doubled up to.
  std::error_code sizeUnknown;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeUnknown);
  if (!sizeUnknown && size <= bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, read);
  if (std::ferror(file.get()) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

// The shops of a file, or why it cannot be compared: also when it is too large for the
// memory there is.
std::optional<compare::ShopTable> ReadShops(const std::string& name, std::string& error) {
  try {
    const auto bytes = ReadWholeFile(name, error);
    if (!bytes) return std::nullopt;
    compare::ReadTable read = compare::ReadShopTable(*bytes);
    if (!read.table) {
      error = read.formatNotRead ? name + ": " + read.error
                                 : name + " is not a shop file written by Corvane: " + read.error;
    }
    return std::move(read.table);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read " + name;
    return std::nullopt;
  }
}

// The file of OLD or NEW that the report would overwrite, named or reached through
// links (a hard link included): the report is refused rather than written over a file it
// was made from. Nothing when neither is the same file.
std::optional<std::string> InputReplacedBy(const std::filesystem::path& report,
                                           const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    // A file that does not exist, yet or any more, is no other file.
    std::error_code notThere;
    if (std::filesystem::equivalent(report, PathFromUtf8(file), notThere)) return file;
  }
  return std::nullopt;
}

// Writes the report into `file`; when it is not there, the line that tells where it is,
// if anywhere: a file that cannot be replaced keeps its bytes and the report is kept
// beside it under a name of its own.
std::optional<std::string> WriteReport(const std::filesystem::path& file,
                                       const std::string& bytes) {
  const std::string name = Utf8FromPath(file);
  ReplacingFile report;
  const OpenResult opened = report.Open(file);
  if (opened != OpenResult::Opened) {
    return "the report could not be written: " + name + " (" +
           (opened == OpenResult::InUse ? "another run is writing it"
                                        : "the file could not be created") +
           ")";
  }
  report.WriteRaw(bytes);  // a failed write is told by Commit
  const CommitResult committed = report.Commit();
  switch (committed.kind) {
    case CommitResult::Committed: return std::nullopt;
    case CommitResult::KeptBeside:
      return "could not replace " + name + " (" + committed.reason +
             "); the report was kept as " + Utf8FromPath(committed.keptAs);
    case CommitResult::NotWritten: break;
  }
  return "the report could not be written: " + name + " (" + committed.reason + ")";
}

// RunCompare, which may throw.
int Compare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const ParsedCompare parsed = ParseCompare(arguments);
  if (!parsed.options) {
    err << "corvane-cli: " << parsed.error << '\n';
    return kCompareTrouble;
  }
  const CompareOptions& options = *parsed.options;
  if (options.help) {
    out << CompareUsageText();
    return kCompareSame;
  }

  if (options.output) {
    // NTFS would keep a report named "a:b" in a stream of a file "a", where no one sees it.
    if (const std::string unfit = CharacterNotAllowedText(*options.output); !unfit.empty()) {
      err << "corvane-cli: the report could not be written: " << Utf8FromPath(*options.output)
          << " (" << unfit << ")\n";
      return kCompareTrouble;
    }
    if (const auto input = InputReplacedBy(*options.output, options.files)) {
      err << "corvane-cli: the report file " << Utf8FromPath(*options.output) << " is "
          << *input << ", which is compared: name another file for --output\n";
      return kCompareTrouble;
    }
  }

  std::string error;
  const auto before = ReadShops(options.files[0], error);
  const auto after = before ? ReadShops(options.files[1], error) : std::nullopt;
  if (!after) {
    err << "corvane-cli: " << error << '\n';
    return kCompareTrouble;
  }
  if (before->carrier != nullptr && after->carrier != nullptr && before->carrier != after->carrier) {
    err << "corvane-cli: " << options.files[0] << " holds " << before->carrier->name << " shops and "
        << options.files[1] << " " << after->carrier->name
        << " shops; compare two files of one carrier\n";
    return kCompareTrouble;
  }

  const compare::Comparison comparison = compare::CompareShops(*before, *after);
  if (options.output) {
    if (const auto trouble =
            WriteReport(*options.output, compare::CsvReport(comparison, after->format))) {
      err << "corvane-cli: " << *trouble << '\n';
      return kCompareTrouble;
    }
    out << compare::SummaryLine(comparison) << '\n';
  } else {
    out << compare::TextReport(comparison);
  }
  return comparison.Same() ? kCompareSame : kCompareDifferent;
}

}  // namespace

int RunCompare(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Whatever goes wrong is trouble told on one line, never an exception out of the
  // program.
  try {
    return Compare(arguments, out, err);
  } catch (const std::bad_alloc&) {
    err << "corvane-cli: not enough memory to compare the files\n";
  } catch (const std::exception& error) {
    err << "corvane-cli: the files could not be compared: " << error.what() << '\n';
  } catch (...) {
    err << "corvane-cli: the files could not be compared\n";
  }
  return kCompareTrouble;
}

const std::string& CompareUsageText() {
  static const std::string text = R"(Usage: corvane-cli compare OLD NEW [--output FILE]

Tells what changed between two files that Corvane wrote of one carrier: the shops
added, removed and changed, told apart by the carrier's shop ID column. OLD and NEW may
be of different formats (csv, csv-utf8, geojson, gpkg; not xlsx: compare the CSV,
GeoJSON or GeoPackage of the same run); each file's format is told from its content,
and its carrier from its column names.

Prints a line per shop added, removed or changed (its ID and name), under each changed
shop a line per column that changed, as
    column: "old" → "new"
a line per shop ID that more than one shop of a file holds (those shops are compared
one by one, in order, never merged), and last a summary line:
    1 added, 1 removed, 1 changed, 138 unchanged

  --output FILE  write the report as a CSV file instead, named FILE with ".csv" in
                 place of another format's extension (".geojson", ".gpkg"...) or after
                 any other name that does not end in it, in the encoding of NEW's
                 format: Shift-JIS for csv, UTF-8 with a byte-order mark otherwise; only
                 the summary line is printed. FILE may not be OLD or NEW
  --help         this text

Exit status:
  0  the files hold the same shops with the same values
  1  they differ
  2  trouble: a usage error, a file that cannot be read, a file not written by Corvane,
     a workbook, files of different carriers, or a report FILE that is OLD or NEW or
     cannot be written
)";
  return text;
}

}  // namespace corvane::cli

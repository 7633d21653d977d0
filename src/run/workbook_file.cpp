#include "run/workbook_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/text.h"

namespace corvane {

namespace {

// Excel's limits: the characters of a worksheet name and of a cell's text (UTF-16 code
// units), and the rows of a worksheet.
constexpr std::size_t kSheetNameLimit = 31;
constexpr std::size_t kCellTextLimit = 32767;
constexpr std::size_t kRowLimit = 1048576;
constexpr std::string_view kSheetNameForbidden = ":\\/?*[]";
constexpr std::string_view kUnnamedSheet = "Sheet1";
constexpr std::string_view kReservedSheetName = "History";

// Column widths, in characters of the default font: the longest line of the column's
// name and fields, East Asian wide characters counting two, with a margin for the
// autofilter's button, within these bounds.
constexpr double kWidthMargin = 3;
constexpr double kNarrowestColumn = 6;
constexpr double kWidestColumn = 60;

// The file format's escape of a character in text: "_x" four hexadecimal digits "_".
// libxlsxwriter writes control characters so; an underscore that begins such a text of
// the field's own is written as the escape of "_".
constexpr std::size_t kEscapeLength = 7;
constexpr std::string_view kEscapedUnderscore = "_x005F_";

std::string Utf8(char32_t codePoint) {
  std::string bytes;
  codepage::AppendUtf8(codePoint, bytes);
  return bytes;
}

std::size_t Utf16Units(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

// The code points of well-formed UTF-8 text (FieldText's).
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> codePoints;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto codePoint = codepage::NextUtf8CodePoint(utf8, pos);
    codePoints.push_back(codePoint.value_or(U'\uFFFD'));
    if (!codePoint) ++pos;
  }
  return codePoints;
}

// Whether the text at `at` reads as the escape of a character.
bool EscapeAt(const std::vector<char32_t>& text, std::size_t at) {
  if (text.size() - at < kEscapeLength || text[at] != U'_' || text[at + 1] != U'x' ||
      text[at + kEscapeLength - 1] != U'_') {
    return false;
  }
  return std::all_of(text.begin() + at + 2, text.begin() + at + kEscapeLength - 1,
                     [](char32_t c) { return c < 0x80 && std::isxdigit(static_cast<int>(c)); });
}

// The text of a field's cell as libxlsxwriter takes it (see workbook_file.h): line ends
// as line feeds, an underscore that begins an escape escaped, the noncharacters U+FFFE
// and U+FFFF, which XML cannot hold, as U+FFFD, and cut where Excel's limit or
// libxlsxwriter's (its count of characters, escapes included) would be passed.
std::string CellText(std::string_view field) {
  std::vector<char32_t> text = CodePoints(FieldText(field));
  std::string cell;
  std::size_t units = 0;       // of the text a reader gets back
  std::size_t characters = 0;  // of what libxlsxwriter is given
  for (std::size_t at = 0; at < text.size(); ++at) {
    char32_t c = text[at];
    if (c == U'\r') {
      if (at + 1 < text.size() && text[at + 1] == U'\n') ++at;
      c = U'\n';
    } else if (c == 0xFFFE || c == 0xFFFF) {
      c = U'\uFFFD';
    }
    const bool escaped = c == U'_' && EscapeAt(text, at);
    const std::size_t given = escaped ? kEscapeLength : 1;
    if (units + Utf16Units(c) > kCellTextLimit || characters + given > kCellTextLimit) break;
    units += Utf16Units(c);
    characters += given;
    cell += escaped ? std::string(kEscapedUnderscore) : Utf8(c);
  }
  return cell;
}

// Whether a character takes two columns in East Asian text: the wide and full-width
// ranges of Unicode's East Asian Width, as far as shop directories use them.
bool IsWide(char32_t c) {
  static constexpr std::array<std::pair<char32_t, char32_t>, 15> kWide{{
      {0x1100, 0x115F},    // Hangul Jamo
      {0x2E80, 0x303E},    // CJK radicals, symbols and punctuation (the ideographic blank)
      {0x3041, 0x33FF},    // kana, Bopomofo, Hangul letters, enclosed and compatibility
      {0x3400, 0x4DBF},    // CJK extension A
      {0x4E00, 0x9FFF},    // CJK unified ideographs
      {0xA000, 0xA4CF},    // Yi
      {0xA960, 0xA97F},    // Hangul Jamo extended A
      {0xAC00, 0xD7A3},    // Hangul syllables
      {0xF900, 0xFAFF},    // CJK compatibility ideographs
      {0xFE10, 0xFE19},    // vertical forms
      {0xFE30, 0xFE6F},    // CJK compatibility forms, small forms
      {0xFF00, 0xFF60},    // full-width forms
      {0xFFE0, 0xFFE6},    // full-width signs
      {0x1F300, 0x1FAFF},  // pictographs and emoji
      {0x20000, 0x3FFFD},  // CJK extensions B and later
  }};
  return std::any_of(kWide.begin(), kWide.end(),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// The columns the longest line of a text takes.
std::size_t DisplayWidth(std::string_view text) {
  std::size_t longest = 0;
  std::size_t line = 0;
  for (const char32_t c : CodePoints(text)) {
    if (c == U'\n' || c == U'\r') {
      line = 0;
    } else {
      line += IsWide(c) ? 2 : 1;
      longest = std::max(longest, line);
    }
  }
  return longest;
}

std::string WorkbookError(std::string_view what) {
  return "the workbook could not be written: " + std::string(what);
}

std::string WorkbookError(lxw_error error) { return WorkbookError(lxw_strerror(error)); }

// The file libxlsxwriter writes, by the name it opens it with, and where that file then
// goes. libxlsxwriter opens its file with fopen, and on Windows (MinGW) fopen reads a
// name in the ANSI code page, which cannot hold every name; a file whose path has no
// form there is written under an ASCII name in its own folder, or else in the temporary
// folder, and moved into its place.
class WorkbookTarget {
 public:
  explicit WorkbookTarget(const std::filesystem::path& file) : file_(file) {}
  ~WorkbookTarget() { Discard(); }
  WorkbookTarget(const WorkbookTarget&) = delete;
  WorkbookTarget& operator=(const WorkbookTarget&) = delete;

  // Chooses the name; false, with the reason in `error`, when there is none.
  bool Prepare(std::string& error);
  const std::string& Name() const { return name_; }
  // Puts what was written in its place.
  bool Commit(std::string& error);
  // Removes whatever was written.
  void Discard();

 private:
  std::filesystem::path file_;
  std::filesystem::path written_;  // the file libxlsxwriter writes
  std::string name_;               // its name as libxlsxwriter opens it
};

#ifdef _WIN32

// Names tried in a folder for the file written under an ASCII name.
constexpr int kAsciiNames = 100;

// The name in the ANSI code page that stands for `wide` exactly; nothing when the code
// page has no form for one of its characters.
std::optional<std::string> AnsiName(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), length, narrow.data(), size, nullptr, nullptr);
  // A character without a form becomes "?" or a look-alike, which reads back otherwise.
  const int back = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
  std::wstring readBack(static_cast<std::size_t>(std::max(back, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, readBack.data(), back);
  if (readBack != wide) return std::nullopt;
  return narrow;
}

// The ANSI name of an existing folder: its own, or else its short (8.3) name, which
// Windows makes of ASCII where the volume keeps short names.
std::optional<std::string> AnsiFolderName(const std::filesystem::path& folder) {
  if (auto name = AnsiName(folder.native())) return name;
  const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring shortName(size, L'\0');
  const DWORD length = GetShortPathNameW(folder.c_str(), shortName.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  shortName.resize(length);
  return AnsiName(shortName);
}

bool WorkbookTarget::Prepare(std::string& error) {
  if (auto name = AnsiName(file_.native())) {
    name_ = *name;
    written_ = file_;
    return true;
  }
  std::error_code ignored;
  const std::filesystem::path own = file_.has_parent_path() ? file_.parent_path() : ".";
  for (const std::filesystem::path& folder :
       {own, std::filesystem::temp_directory_path(ignored)}) {
    const auto folderName = AnsiFolderName(folder);
    if (folder.empty() || !folderName) continue;
    // The name is taken by creating the file, which libxlsxwriter then writes over.
    for (int number = 0; number < kAsciiNames; ++number) {
      const std::string name = "corvane-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetCurrentThreadId()) + "-" +
                               std::to_string(number) + ".xlsx.tmp";
      const std::filesystem::path candidate = folder / name;
      const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        break;
      }
      CloseHandle(handle);
      written_ = candidate;
      name_ = *folderName + "\\" + name;
      return true;
    }
  }
  error = WorkbookError("no folder to write it in has a name Windows' ANSI code page can hold");
  return false;
}

bool WorkbookTarget::Commit(std::string& error) {
  const bool moved = written_ == file_ ||
                     MoveFileExW(written_.c_str(), file_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
  if (!moved) {
    error = WorkbookError("it could not be moved into its place (Windows error " +
                          std::to_string(GetLastError()) + ")");
    return false;
  }
  written_.clear();
  return true;
}

#else

// On Linux a path's bytes are its name.
bool WorkbookTarget::Prepare(std::string&) {
  name_ = file_.native();
  written_ = file_;
  return true;
}

bool WorkbookTarget::Commit(std::string&) {
  written_.clear();
  return true;
}

#endif

// Removes a file, but never a folder of that name.
void RemoveFile(const std::filesystem::path& file) {
  std::error_code ignored;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(file, ignored))) {
    std::filesystem::remove(file, ignored);
  }
}

void WorkbookTarget::Discard() {
  if (!written_.empty()) RemoveFile(written_);
  written_.clear();
}

// A workbook that libxlsxwriter writes when it is closed, which is also how it lets go
// of its temporary files.
class Workbook {
 public:
  Workbook(const std::string& name, lxw_workbook_options& options)
      : workbook_(workbook_new_opt(name.c_str(), &options)) {}
  ~Workbook() { Close(); }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* Get() const { return workbook_; }
  lxw_error Close() {
    return workbook_ ? workbook_close(std::exchange(workbook_, nullptr)) : LXW_NO_ERROR;
  }

 private:
  lxw_workbook* workbook_;
};

// The widest line of each column so far.
class ColumnWidths {
 public:
  explicit ColumnWidths(std::size_t columns) : widths_(columns, 0) {}
  void Note(std::size_t column, std::string_view text) {
    widths_[column] = std::max(widths_[column], DisplayWidth(text));
  }
  double Width(std::size_t column) const {
    return std::clamp(static_cast<double>(widths_[column]) + kWidthMargin, kNarrowestColumn,
                      kWidestColumn);
  }

 private:
  std::vector<std::size_t> widths_;
};

// Writes the header and the shops into `sheet`, and sets its columns' widths, its panes
// and its autofilter.
lxw_error WriteSheet(lxw_workbook* workbook, lxw_worksheet* sheet, const Collector& collector,
                     const NextShop& nextShop) {
  const std::size_t columnCount = collector.columns.size();
  if (columnCount == 0) return LXW_NO_ERROR;
  lxw_format* header = workbook_add_format(workbook);
  format_set_bold(header);
  ColumnWidths widths(columnCount);
  for (std::size_t column = 0; column < columnCount; ++column) {
    const std::string name = CellText(collector.columns[column].name);
    widths.Note(column, name);
    if (const lxw_error error = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column),
                                                       name.c_str(), header)) {
      return error;
    }
  }
  std::size_t row = 0;
  while (const auto fields = nextShop()) {
    if (++row >= kRowLimit) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    const auto point = MapPointOf(collector, *fields);
    for (std::size_t column = 0; column < columnCount; ++column) {
      const std::string_view field = FieldOf(*fields, column);
      const auto cellRow = static_cast<lxw_row_t>(row);
      const auto cellColumn = static_cast<lxw_col_t>(column);
      lxw_error error = LXW_NO_ERROR;
      if (point && column == collector.roles.position->latitude) {
        widths.Note(column, text::TrimView(field));
        error = worksheet_write_number(sheet, cellRow, cellColumn, point->latitude, nullptr);
      } else if (point && column == collector.roles.position->longitude) {
        widths.Note(column, text::TrimView(field));
        error = worksheet_write_number(sheet, cellRow, cellColumn, point->longitude, nullptr);
      } else if (!field.empty()) {
        const std::string text = CellText(field);
        widths.Note(column, text);
        error = worksheet_write_string(sheet, cellRow, cellColumn, text.c_str(), nullptr);
      }
      if (error) return error;
    }
  }
  const auto lastColumn = static_cast<lxw_col_t>(columnCount - 1);
  for (std::size_t column = 0; column < columnCount; ++column) {
    const auto at = static_cast<lxw_col_t>(column);
    const lxw_error error = worksheet_set_column(sheet, at, at, widths.Width(column), nullptr);
    if (error) return error;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  const auto lastRow = static_cast<lxw_row_t>(row);
  // Text that looks like a number is the carrier's text: Excel is not to mark it.
  char range[LXW_MAX_CELL_RANGE_LENGTH];
  lxw_rowcol_to_range(range, 0, 0, lastRow, lastColumn);
  if (const lxw_error error =
          worksheet_ignore_errors(sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, range)) {
    return error;
  }
  return worksheet_autofilter(sheet, 0, 0, lastRow, lastColumn);
}

}  // namespace

std::string WorksheetName(std::string_view name) {
  std::vector<char32_t> text = CodePoints(FieldText(name));
  while (!text.empty() && text.front() == U'\'') text.erase(text.begin());
  std::string sheetName;
  std::size_t units = 0;
  for (const char32_t c : text) {
    if (units + Utf16Units(c) > kSheetNameLimit) break;
    units += Utf16Units(c);
    const bool forbidden = c < 0x20 || c == 0x7F ||
                           (c < 0x80 && kSheetNameForbidden.find(static_cast<char>(c)) !=
                                            std::string_view::npos);
    sheetName += forbidden ? std::string("_") : Utf8(c);
  }
  while (!sheetName.empty() && sheetName.back() == '\'') sheetName.pop_back();
  if (sheetName.empty()) return std::string(kUnnamedSheet);
  if (text::EqualsIgnoreCase(sheetName, kReservedSheetName)) sheetName += "_";
  return sheetName;
}

bool WriteWorkbook(const std::filesystem::path& file, const Collector& collector,
                   const NextShop& nextShop, std::string& error) {
  error.clear();
  std::error_code ignored;
  if (!std::filesystem::is_directory(file.has_parent_path() ? file.parent_path() : ".", ignored)) {
    error = WorkbookError("its folder does not exist");
    return false;
  }
  WorkbookTarget target(file);
  if (!target.Prepare(error)) {
    RemoveFile(file);
    return false;
  }
  // Temporary files in the system's temporary folder: libxlsxwriter tries TMPDIR (TMP
  // and TEMP on Windows) and the system's default when it is given no folder.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = nullptr;
  Workbook workbook(target.Name(), options);
  const std::string sheetName = WorksheetName(collector.shopName);
  lxw_worksheet* sheet =
      workbook.Get() ? workbook_add_worksheet(workbook.Get(), sheetName.c_str()) : nullptr;
  lxw_error written = sheet ? WriteSheet(workbook.Get(), sheet, collector, nextShop)
                            : LXW_ERROR_CREATING_TMPFILE;
  const lxw_error closed = workbook.Close();
  if (written == LXW_NO_ERROR) written = closed;
  if (written != LXW_NO_ERROR) {
    error = written == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE
                ? WorkbookError("more shops than a worksheet holds")
                : WorkbookError(written);
    target.Discard();
    RemoveFile(file);
    return false;
  }
  if (!target.Commit(error)) {
    target.Discard();
    RemoveFile(file);
    return false;
  }
  return true;
}

}  // namespace corvane

#include "app/settings.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <system_error>
#include <variant>
#include <vector>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/dialogs.h"
#include "carriers/carriers.h"
#include "common/codepage.h"
#include "common/file_content.h"
#include "common/file_path.h"
#include "common/url.h"

namespace corvane::app {

namespace {

// The section the window writes, and its keys: the carrier's position among the radio
// buttons, one "1" or "0" per prefecture, and the key of the output format.
constexpr char kConfigSection[] = "Config";
constexpr char kCarrierKey[] = "SelShop";
constexpr char kPrefecturesKey[] = "SelArea";
constexpr char kFormatKey[] = "OutputFormat";
// The section only ever read: a base address per carrier, and extra trust anchors.
constexpr char kHostsSection[] = "Hosts";
constexpr char kCaFileKey[] = "CaFile";

// A settings file larger than this is not read, nor written over.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

// ---------------------------------------------------------------------------------------
// The profile format, as the Windows profile functions read it:
//
//   [Section]          a section; its name is compared without regard to ASCII case
//   Key=Value          an entry of the section above it; key and value are trimmed, and
//                      one pair of double or of single quotes around the value is dropped
//   ;comment, #comment and every other line (no "=", an empty key, lines before the
//                      first section) mean nothing and are kept as they are
//
// The text is taken as bytes, so that any code page (the users' Shift-JIS comments)
// stays as it was; a file that begins with the UTF-16 little-endian byte order mark is
// taken as 16-bit units and written back as such. Writing changes only the lines of the
// entries it sets; every other byte of the file stays.
// ---------------------------------------------------------------------------------------

template <typename Char>
using Text = std::basic_string<Char>;
template <typename Char>
using View = std::basic_string_view<Char>;

// One line: its text from `start` to `end`, and the next line's start after its line
// break ("\n" or "\r\n"; the last line may have none).
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

template <typename Char>
std::vector<Line> SplitLines(View<Char> text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find(Char('\n'), start);
    if (newline == View<Char>::npos) {
      lines.push_back({start, text.size(), text.size()});
      break;
    }
    const std::size_t end = newline > start && text[newline - 1] == Char('\r') ? newline - 1 : newline;
    lines.push_back({start, end, newline + 1});
    start = newline + 1;
  }
  return lines;
}

template <typename Char>
bool IsBlank(Char c) {
  return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\v') || c == Char('\f');
}

template <typename Char>
View<Char> Trim(View<Char> text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

template <typename Char>
bool EqualsAsciiNoCase(View<Char> text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    auto lower = [](unsigned long c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(static_cast<std::make_unsigned_t<Char>>(text[i])) !=
        lower(static_cast<unsigned char>(ascii[i]))) {
      return false;
    }
  }
  return true;
}

// What a line means.
template <typename Char>
struct ParsedLine {
  enum class Kind { Nothing, Section, Entry } kind = Kind::Nothing;
  View<Char> name;   // the section's or the entry's
  View<Char> value;  // the entry's, trimmed and unquoted
};

template <typename Char>
ParsedLine<Char> ParseLine(View<Char> line) {
  ParsedLine<Char> parsed;
  line = Trim(line);
  if (line.empty() || line.front() == Char(';') || line.front() == Char('#')) return parsed;
  if (line.front() == Char('[')) {
    const std::size_t close = line.find(Char(']'));
    parsed.kind = ParsedLine<Char>::Kind::Section;
    parsed.name = Trim(line.substr(1, close == View<Char>::npos ? View<Char>::npos : close - 1));
    return parsed;
  }
  const std::size_t equals = line.find(Char('='));
  if (equals == View<Char>::npos) return parsed;
  parsed.name = Trim(line.substr(0, equals));
  if (parsed.name.empty()) return parsed;
  parsed.kind = ParsedLine<Char>::Kind::Entry;
  parsed.value = Trim(line.substr(equals + 1));
  if (parsed.value.size() >= 2 &&
      (parsed.value.front() == Char('"') || parsed.value.front() == Char('\'')) &&
      parsed.value.back() == parsed.value.front()) {
    parsed.value = parsed.value.substr(1, parsed.value.size() - 2);
  }
  return parsed;
}

// Where an entry stands in the text: the first entry of that key in a section of that
// name, or else the line after which it belongs (the last entry of the first section of
// that name, or its header).
struct EntryPlace {
  std::optional<std::size_t> entry;         // index into the lines
  std::optional<std::size_t> insertAfter;   // when there is no entry; nothing: no section
};

template <typename Char>
EntryPlace FindEntry(View<Char> text, const std::vector<Line>& lines, std::string_view section,
                     std::string_view key) {
  EntryPlace place;
  bool inSection = false;
  bool firstSectionPassed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto parsed = ParseLine(text.substr(lines[i].start, lines[i].end - lines[i].start));
    using Kind = typename ParsedLine<Char>::Kind;
    if (parsed.kind == Kind::Section) {
      if (inSection) firstSectionPassed = true;
      inSection = EqualsAsciiNoCase(parsed.name, section);
      if (inSection && !firstSectionPassed && !place.insertAfter) place.insertAfter = i;
    } else if (parsed.kind == Kind::Entry && inSection) {
      if (EqualsAsciiNoCase(parsed.name, key)) {
        place.entry = i;
        return place;
      }
      if (!firstSectionPassed) place.insertAfter = i;
    }
  }
  return place;
}

template <typename Char>
std::optional<View<Char>> ReadEntry(View<Char> text, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const EntryPlace place = FindEntry(text, lines, section, key);
  if (!place.entry) return std::nullopt;
  const Line& line = lines[*place.entry];
  return ParseLine(text.substr(line.start, line.end - line.start)).value;
}

template <typename Char>
Text<Char> Widen(std::string_view ascii) {
  return Text<Char>(ascii.begin(), ascii.end());
}

// How the system's own programs break lines (Windows' profile functions and Notepad with
// CR LF), for a text that has no line break of its own yet.
#ifdef _WIN32
constexpr bool kSystemBreaksWithCrLf = true;
#else
constexpr bool kSystemBreaksWithCrLf = false;
#endif

// Sets the entry's value: its line is rewritten (keeping the key as spelled there and
// the line break), or a line is added after the section's last entry, or the section is
// added at the end of the text. New lines break as the text's first line does, or as
// the system does in a text without a line break (a new file).
template <typename Char>
void WriteEntry(Text<Char>& text, std::string_view section, std::string_view key,
                std::string_view value) {
  const View<Char> view(text);
  const std::vector<Line> lines = SplitLines(view);
  const EntryPlace place = FindEntry(view, lines, section, key);
  if (place.entry) {
    const Line& line = lines[*place.entry];
    const Text<Char> name(ParseLine(view.substr(line.start, line.end - line.start)).name);
    text.replace(line.start, line.end - line.start, name + Char('=') + Widen<Char>(value));
    return;
  }
  const bool broken = !lines.empty() && lines.front().next > lines.front().end;
  const bool crlf = broken ? lines.front().next - lines.front().end == 2 : kSystemBreaksWithCrLf;
  const Text<Char> lineBreak = Widen<Char>(crlf ? "\r\n" : "\n");
  Text<Char> added = Widen<Char>(key) + Char('=') + Widen<Char>(value) + lineBreak;
  std::size_t at = text.size();
  if (place.insertAfter) {
    at = lines[*place.insertAfter].next;
  } else {
    added = Char('[') + Widen<Char>(section) + Char(']') + lineBreak + added;
  }
  // The line it follows may be the last one, without a line break.
  if (at > 0 && text[at - 1] != Char('\n')) added = lineBreak + added;
  text.insert(at, added);
}

// The file's bytes as text: its byte order mark (kept aside), its lines, and a last odd
// byte of a UTF-16 file.
struct ProfileText {
  std::string mark;
  std::variant<std::string, std::u16string> body;
  std::string oddByte;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

ProfileText Decode(const std::string& bytes) {
  ProfileText text;
  const std::string_view view(bytes);
  if (view.starts_with(kUtf16LeMark)) {
    text.mark = kUtf16LeMark;
    std::u16string units;
    std::size_t i = kUtf16LeMark.size();
    for (; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    text.oddByte = view.substr(i);
    text.body = std::move(units);
    return text;
  }
  if (view.starts_with(kUtf8Mark)) text.mark = kUtf8Mark;
  text.body = bytes.substr(text.mark.size());
  return text;
}

std::string Encode(const ProfileText& text) {
  std::string bytes = text.mark;
  if (const auto* units = std::get_if<std::u16string>(&text.body)) {
    for (const char16_t unit : *units) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
  } else {
    bytes += std::get<std::string>(text.body);
  }
  return bytes + text.oddByte;
}

// A value as bytes: those of the file, or UTF-8 from UTF-16 (an unpaired surrogate
// becomes U+FFFD).
std::string ToBytes(std::string_view value) { return std::string(value); }
std::string ToBytes(std::u16string_view value) {
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char32_t c = value[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
        value[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (value[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    codepage::AppendUtf8(c, bytes);
  }
  return bytes;
}

// The entry's value as bytes; nothing when the section has no such entry.
std::optional<std::string> Read(const ProfileText& text, std::string_view section,
                                std::string_view key) {
  return std::visit(
      [&](const auto& body) -> std::optional<std::string> {
        using Char = typename std::decay_t<decltype(body)>::value_type;
        const auto value = ReadEntry<Char>(body, section, key);
        if (!value) return std::nullopt;
        return ToBytes(*value);
      },
      text.body);
}

void Write(ProfileText& text, std::string_view section, std::string_view key,
           std::string_view asciiValue) {
  std::visit([&](auto& body) { WriteEntry(body, section, key, asciiValue); }, text.body);
}

// The file's bytes; nothing when it is missing, not a regular file, too large or
// cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kMaxFileSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFileSize) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<long> ToNumber(std::string_view text) {
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

#ifdef _WIN32
// %APPDATA%\Corvane.
std::filesystem::path UserConfigFolder() {
  return ToPath(wxStandardPaths::Get().GetUserConfigDir()) / "Corvane";
}

// Whether a file can be made in `folder`. Windows' access() sees only the read-only
// attribute, so a folder under Program Files would pass for writable: a file is made
// and removed instead.
bool CanWriteIn(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / L"qmr.ini.probe";
  std::FILE* file = OpenFile(probe, "wbx");
  if (file == nullptr) return false;
  std::fclose(file);
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return true;
}
#else
std::filesystem::path UserConfigFolder() {
  wxString base;
  if (!wxGetEnv("XDG_CONFIG_HOME", &base) || base.empty()) {
    base = wxGetHomeDir() + "/.config";
  }
  return ToPath(base) / "corvane";
}

bool CanWriteIn(const std::filesystem::path& folder) {
  return wxFileName::IsDirWritable(FromPath(folder));
}
#endif

}  // namespace

std::filesystem::path SettingsFolder() {
  wxString chosen;
  if (wxGetEnv(kSettingsDirVariable, &chosen) && !chosen.empty()) return ToPath(chosen);
  const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  return SettingsFolderBeside(ToPath(program.GetPath()));
}

std::filesystem::path SettingsFolderBeside(const std::filesystem::path& programFolder) {
  if (CanWriteIn(programFolder)) return programFolder;
  const std::filesystem::path folder = UserConfigFolder();
  std::error_code ignored;  // a folder that cannot be made only means no settings are kept
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::optional<SavedChoices> ReadChoices(const std::filesystem::path& iniFile) {
  const auto bytes = ReadFileBytes(iniFile);
  if (!bytes) return std::nullopt;
  const ProfileText text = Decode(*bytes);
  SavedChoices choices;
  if (const auto carrier = Read(text, kConfigSection, kCarrierKey)) {
    choices.carrier = ToNumber(*carrier).value_or(0);
  }
  choices.prefectures = Read(text, kConfigSection, kPrefecturesKey).value_or("");
  if (const auto format = Read(text, kConfigSection, kFormatKey)) {
    choices.format = FindOutputFormat(*format).value_or(OutputFormat::Csv);
  }
  return choices;
}

bool WriteChoices(const std::filesystem::path& iniFile, const SavedChoices& choices) {
  std::error_code error;
  std::string before;
  const auto status = std::filesystem::symlink_status(iniFile, error);
  if (status.type() != std::filesystem::file_type::not_found) {
    auto bytes = ReadFileBytes(iniFile);
    // A file that cannot be read is not written over.
    if (!bytes) return false;
    before = std::move(*bytes);
  } else if (!std::filesystem::is_directory(iniFile.parent_path(), error)) {
    return false;
  }
  ProfileText text = Decode(before);
  Write(text, kConfigSection, kCarrierKey, std::to_string(choices.carrier));
  // Only "0" and "1" are written, whatever the choice holds.
  std::string prefectures;
  for (const char tick : choices.prefectures) prefectures += tick == '1' ? '1' : '0';
  Write(text, kConfigSection, kPrefecturesKey, prefectures);
  // A file that never had another format than csv keeps its bytes.
  if (choices.format != OutputFormat::Csv || Read(text, kConfigSection, kFormatKey)) {
    Write(text, kConfigSection, kFormatKey, InfoOf(choices.format).key);
  }
  const std::string after = Encode(text);
  if (after == before) return true;
  return ReplaceFileContent(iniFile, after);
}

HostSettings ReadHostSettings(const std::filesystem::path& iniFile) {
  HostSettings settings;
  const auto bytes = ReadFileBytes(iniFile);
  if (!bytes) return settings;
  const ProfileText text = Decode(*bytes);
  for (const Carrier& carrier : Carriers()) {
    const auto value = Read(text, kHostsSection, carrier.hostsKey);
    if (!value) continue;
    if (const auto base = url::NormalizeBaseUrl(*value)) settings.baseUrls[carrier.key] = *base;
  }
  const std::string caFile = Read(text, kHostsSection, kCaFileKey).value_or("");
  // A name in UTF-8 (or from a UTF-16 file); else one in the system's own code page.
  if (!caFile.empty()) {
    settings.caFile = iniFile.parent_path() / (codepage::IsUtf8(caFile)
                                                   ? PathFromUtf8(caFile)
                                                   : std::filesystem::path(caFile));
  }
  return settings;
}

}  // namespace corvane::app

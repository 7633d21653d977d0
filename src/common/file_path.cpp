#include "common/file_path.h"

#include <cstdint>

namespace corvane {

namespace {

// As many links as Linux follows in one path before it gives up on a loop.
constexpr int kMaxLinks = 40;

// The longest name of a file in a folder: bytes on Linux, UTF-16 characters on Windows
// (the path's own units on both).
constexpr std::size_t kLongestName = 255;

using NativeName = std::filesystem::path::string_type;

// Whether `unit` continues a character (a UTF-8 continuation byte; on Windows the second
// half of a surrogate pair), so that a name is not cut before it.
bool ContinuesCharacter(NativeName::value_type unit) {
#ifdef _WIN32
  return unit >= 0xDC00 && unit <= 0xDFFF;
#else
  return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
#endif
}

// FNV-1a over the name's units: a mark that is the same in every run and on every
// machine.
std::uint32_t NameMark(const NativeName& name) {
  std::uint32_t hash = 2166136261u;
  for (const auto unit : name) {
    hash = (hash ^ static_cast<std::uint32_t>(unit)) * 16777619u;
  }
  return hash;
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::filesystem::path NameBeside(const std::filesystem::path& file, std::string_view tail,
                                 std::size_t room) {
  const NativeName name = file.filename().native();
  const NativeName added = PathFromUtf8(tail).native();
  std::filesystem::path beside = file;
  if (name.size() + added.size() + room <= kLongestName) {
    beside += added;
    return beside;
  }
  char mark[16];
  std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(NameMark(name)));
  const NativeName marked = PathFromUtf8(mark).native() + added;
  std::size_t kept = kLongestName - room - marked.size();  // tail and room are a few units
  while (kept > 0 && ContinuesCharacter(name[kept])) --kept;
  beside.replace_filename(name.substr(0, kept) + marked);
  return beside;
}

std::optional<std::filesystem::path> LinkedFile(const std::filesystem::path& path) {
  std::filesystem::path file = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) return file;
    const std::filesystem::path target = std::filesystem::read_symlink(file, error);
    if (error) return std::nullopt;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return std::nullopt;
}

}  // namespace corvane

// File names as UTF-8 text, alike on Linux and Windows. On Linux a path's bytes are its
// name; on Windows a path is UTF-16 and its narrow form is the ANSI code page, which
// cannot hold every Japanese name: text that becomes a path, or a path that becomes
// text, goes through these.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen for any path, Japanese names included; `mode` as fopen's ("wb", "r+b").
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// `file` with `tail` added to its name, such as "shops.csv.part" for "shops.csv". Where
// the name with the tail would be too long for a name on the disk (255 bytes; on
// Windows 255 UTF-16 characters), the name is cut, between characters, to make room for
// the tail and a mark made from the whole name, "~" and eight hexadecimal digits: the
// same file always has the same name beside it, and two long names that differ only
// further on have different ones. `room` is kept free behind the tail for what another
// program adds to the name (SQLite's "-journal").
std::filesystem::path NameBeside(const std::filesystem::path& file, std::string_view tail,
                                 std::size_t room = 0);

// The file `path` finally names when it is a symbolic link, or a chain of them (a
// relative link is read from the folder of the link), so that writing replaces that
// file and leaves the link a link; `path` itself when it is no link or names nothing.
// Nothing for a loop of links or a link that cannot be read.
std::optional<std::filesystem::path> LinkedFile(const std::filesystem::path& path);

}  // namespace corvane

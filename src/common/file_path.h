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

// The file `path` finally names when it is a symbolic link, or a chain of them (a
// relative link is read from the folder of the link), so that writing replaces that
// file and leaves the link a link; `path` itself when it is no link or names nothing.
// Nothing for a loop of links or a link that cannot be read.
std::optional<std::filesystem::path> LinkedFile(const std::filesystem::path& path);

}  // namespace corvane

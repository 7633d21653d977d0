// A small file written whole: the settings file, a run's record of how far it got.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// What a symbolic link at a file's name is to a writer: the way to the file (a settings
// file the user keeps elsewhere), or a name the writer's own file takes back (a file only
// the program writes, which a link planted there must never turn into another file).
enum class LinkAtName { Followed, Replaced };

// Puts `bytes` in the place of the content of `file`, or of the file its symbolic link
// names where links are followed, in one step: they are written to a new file beside it
// and onto the disk, which then takes the file's place with the old file's access rights
// (on Windows, through ReplaceFileW, its attributes). A failure half way leaves the old
// content as it was and no new file behind. A file that did not exist is made. False
// when it could not be done.
bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes,
                        LinkAtName link = LinkAtName::Followed);

}  // namespace corvane

/*
 * Replaces a file's content in one step: the bytes go to a new file beside the target and are
 * flushed to disk, then that file takes the target's name. On Windows this uses ReplaceFileW or
 * MoveFileExW; elsewhere it uses rename. ReplaceFileContent first settles symbolic links, then
 * calls the platform's ReplaceContent. On any failure the file beside is removed, so the old
 * content stays.
 */
#include "common/file_content.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#endif

#include <system_error>

#include "common/file_path.h"

namespace corvane {

namespace {

#ifdef _WIN32
// Writes a new file and puts it on the disk.
bool WriteNewFile(const std::filesystem::path& file, std::string_view bytes) {
  // CREATE_ALWAYS truncates a ".new" file left behind by an earlier failed run.
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure, and FlushFileBuffers puts the bytes on disk before the file
  // takes the target's place.
  const bool whole = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                               nullptr) &&
                     written == bytes.size() && FlushFileBuffers(handle);
  // The handle is closed even after a failed write, so it never leaks.
  return CloseHandle(handle) && whole;
}

bool ReplaceContent(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path beside = NameBeside(target, ".new");
  std::error_code error;
  // ReplaceFileW needs an existing target, so a new file is moved into place instead.
  const bool existed = std::filesystem::exists(target, error);
  if (WriteNewFile(beside, bytes) &&
      (existed ? ReplaceFileW(target.c_str(), beside.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
               : MoveFileExW(beside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))) {
    return true;
  }
  std::filesystem::remove(beside, error);
  return false;
}
#else
bool WriteAll(int fd, std::string_view bytes) {
  // Loops because write may take only part of the bytes; EINTR is retried.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new file of a name no other has, beside `target`, made as any new file is (the
// user's umask applies); -1 when none can be made.
int CreateBeside(const std::filesystem::path& target, std::string& name) {
  std::random_device random;
  // O_EXCL never opens an existing file. Only EEXIST tries another random name, and any other
  // error returns -1 at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NameBeside(target, ".new-" + std::to_string(random() % 1000000)).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool ReplaceContent(const std::filesystem::path& target, std::string_view bytes) {
  struct stat existing {};
  const bool existed = ::stat(target.c_str(), &existing) == 0;
  std::string beside;
  const int fd = CreateBeside(target, beside);
  if (fd < 0) return false;
  // The mask 07777 copies the permission, setuid, setgid and sticky bits of the old file.
  const bool written = WriteAll(fd, bytes) &&
                       (!existed || ::fchmod(fd, existing.st_mode & 07777) == 0) &&
                       ::fsync(fd) == 0;
  // close can report a failed write, so its result counts before rename replaces the target.
  if (::close(fd) == 0 && written && ::rename(beside.c_str(), target.c_str()) == 0) return true;
  ::unlink(beside.c_str());
  return false;
}
#endif

}  // namespace

bool ReplaceFileContent(const std::filesystem::path& file, std::string_view bytes,
                        LinkAtName link) {
  std::error_code error;
  // Under Replaced, a link at the name is removed so the new file takes the name itself.
  if (link == LinkAtName::Replaced && std::filesystem::is_symlink(file, error)) {
    std::filesystem::remove(file, error);
    if (error) return false;
  }
  const auto target = link == LinkAtName::Followed ? LinkedFile(file) : file;
  // A folder of the file's name stays as it is (Wine's ReplaceFileW would replace it).
  if (!target || std::filesystem::is_directory(*target, error)) return false;
  return ReplaceContent(*target, bytes);
}

}  // namespace corvane

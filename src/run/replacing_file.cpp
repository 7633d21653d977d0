#include "run/replacing_file.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "common/codepage.h"
#include "common/file_path.h"

namespace corvane {

namespace {

// Why a file was not replaced, as the front ends tell it; the reasons given in one place
// alone stand there.
constexpr char kReadOnly[] = "the file is read-only";
constexpr char kNotWritten[] = "the file could not be written";

// Tries at opening a part file that another run renames or removes at that moment, and
// at naming a kept file.
constexpr int kOpenTries = 8;
constexpr int kKeptNames = 99;

std::string WriteFailure(int error) {
  return error == ENOSPC ? "the disk is full" : kNotWritten;
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

struct OpenedPart {
  OpenResult result = OpenResult::Failed;
  std::FILE* file = nullptr;
};

enum class Moved { Done, NameTaken, Failed };

#ifdef _WIN32
HANDLE HandleOf(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// The part file opened for writing with sharing for readers alone: a second writer, in
// any process, is refused with a sharing violation as long as this handle is open. A
// link or a second name planted at the part file's name is not written through: the
// name is removed and a file of its own is made.
OpenedPart OpenPartFile(const std::filesystem::path& part,
                        std::optional<std::uintmax_t> keepBytes) {
  for (int tries = 0; tries < kOpenTries; ++tries) {
    const HANDLE handle =
        CreateFileW(part.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                    keepBytes ? OPEN_EXISTING : OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return {GetLastError() == ERROR_SHARING_VIOLATION ? OpenResult::InUse : OpenResult::Failed};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(handle);
      return {};
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks > 1) {
      FILE_DISPOSITION_INFO remove{TRUE};
      const bool removed = !keepBytes && SetFileInformationByHandle(handle, FileDispositionInfo,
                                                                     &remove, sizeof remove);
      CloseHandle(handle);
      if (!removed) return {};
      continue;
    }
    LARGE_INTEGER size{};
    LARGE_INTEGER length{};
    length.QuadPart = static_cast<LONGLONG>(keepBytes.value_or(0));
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < length.QuadPart ||
        !SetFilePointerEx(handle, length, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
      CloseHandle(handle);
      return {};
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
      CloseHandle(handle);
      return {};
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
      _close(descriptor);
      return {};
    }
    return {OpenResult::Opened, file};
  }
  return {};
}

bool SyncToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// Reads at `offset` without moving where the writing goes on.
std::size_t ReadAt(std::FILE* file, std::uintmax_t offset, char* buffer, std::size_t size) {
  const long long writing = _ftelli64(file);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(size), &read, &at)) read = 0;
  _fseeki64(file, writing, SEEK_SET);
  return read;
}

// The full path of `file` as Windows makes it, empty when it cannot: a long-form name
// ("\\?\C:\...") stays as it is, where std::filesystem::absolute reads its "\\?" as a
// server's name and gives a path that names nothing.
std::wstring FullPath(const std::filesystem::path& file) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()),
                                        full.data(), nullptr);
    if (size == 0) return {};
    if (size < full.size()) {
      full.resize(size);
      return full;
    }
    full.resize(size);  // the room it needs, its closing null included
  }
}

// Renames the open file through its own handle, which no other can open meanwhile.
Moved MoveOpenFile(std::FILE* file, const std::filesystem::path&, const std::filesystem::path& to,
                   bool replace) {
  const std::wstring name = FullPath(to);
  if (name.empty()) return Moved::Failed;
  std::string buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t), '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  if (SetFileInformationByHandle(HandleOf(file), FileRenameInfo, info,
                                 static_cast<DWORD>(buffer.size()))) {
    return Moved::Done;
  }
  const DWORD failure = GetLastError();
  return failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS ? Moved::NameTaken
                                                                         : Moved::Failed;
}

// Renames a file that no handle of the run holds.
Moved MoveClosedFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return Moved::Done;
  const DWORD failure = GetLastError();
  return failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS ? Moved::NameTaken
                                                                         : Moved::Failed;
}

// The file goes when its last handle closes.
void RemoveOpenFile(std::FILE* file, const std::filesystem::path&) {
  FILE_DISPOSITION_INFO remove{TRUE};
  SetFileInformationByHandle(HandleOf(file), FileDispositionInfo, &remove, sizeof remove);
}

void SyncFolder(const std::filesystem::path&) {}  // NTFS journals the rename itself

// Windows names no descriptor of a program by a path.
std::optional<int> ProcessDescriptor(const std::filesystem::path&) { return std::nullopt; }
std::FILE* OpenDescriptor(int) { return nullptr; }

bool EqualIgnoringCase(std::wstring_view one, std::wstring_view other) {
  return CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(),
                              static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

// Whether Windows reads the last name of `path` as one of its devices: CON, PRN, AUX,
// NUL, COM1 to COM9 or LPT1 to LPT9 (with ¹, ² and ³ for digits too), in any case and
// any folder, whatever follows a dot, a colon or spaces ("nul.csv" is NUL). A long-form
// name ("\\?\C:\...\NUL") and a path on a share name files.
bool NamesDevice(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.size() >= 2 && (text[0] == L'\\' || text[0] == L'/') &&
      (text[1] == L'\\' || text[1] == L'/')) {
    return false;
  }
  std::wstring name = path.filename().native();
  name.erase(std::min(name.find_first_of(L".:"), name.size()));
  name.erase(name.find_last_not_of(L' ') + 1);
  if (name.size() == 3) {
    return EqualIgnoringCase(name, L"CON") || EqualIgnoringCase(name, L"PRN") ||
           EqualIgnoringCase(name, L"AUX") || EqualIgnoringCase(name, L"NUL");
  }
  constexpr std::wstring_view kPortNumbers = L"123456789\u00B9\u00B2\u00B3";
  const std::wstring_view port = std::wstring_view(name).substr(0, 3);
  return name.size() == 4 && kPortNumbers.find(name[3]) != std::wstring_view::npos &&
         (EqualIgnoringCase(port, L"COM") || EqualIgnoringCase(port, L"LPT"));
}

// A file in the place of another keeps the old one's attributes as ReplaceFileW would;
// the one that counts, read-only, keeps a file from being replaced at all.
void TakeAccessRights(const std::filesystem::path&, const std::filesystem::path&) {}

bool IsReadOnly(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether opening `file` for `access`, sharing everything, meets a handle that does not
// share it: a spreadsheet holding the file, or a run holding its part file. Nothing is
// written.
bool HeldAgainst(const std::filesystem::path& file, DWORD access) {
  const HANDLE handle =
      CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                  nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(handle);
  return false;
}

bool OpenElsewhere(const std::filesystem::path& file) {
  return HeldAgainst(file, DELETE | GENERIC_WRITE);
}

bool PartFileHeld(const std::filesystem::path& part) { return HeldAgainst(part, GENERIC_WRITE); }
#else
bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The part file opened without following a link and locked: flock belongs to the open
// file description, so a second writer, in this process or another, is refused as long
// as the file is open. A link or a second name (a hard link) planted at the part file's
// name is not written through: the name is removed and a file of its own is made.
OpenedPart OpenPartFile(const std::filesystem::path& part,
                        std::optional<std::uintmax_t> keepBytes) {
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (keepBytes ? 0 : O_CREAT);
  for (int tries = 0; tries < kOpenTries; ++tries) {
    const int fd = ::open(part.c_str(), flags, 0666);
    if (fd < 0) {
      struct stat named {};
      if (errno == ELOOP && !keepBytes && ::lstat(part.c_str(), &named) == 0 &&
          S_ISLNK(named.st_mode) && ::unlink(part.c_str()) == 0) {
        continue;
      }
      return {};
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return {held ? OpenResult::InUse : OpenResult::Failed};
    }
    // The run that held the lock may have committed or removed the file between the open
    // and the lock: the name must still be this file, and its only name.
    struct stat named {};
    if (::lstat(part.c_str(), &named) != 0 || !SameFile(named, opened) ||
        ::fstat(fd, &opened) != 0) {
      ::close(fd);
      continue;
    }
    if (opened.st_nlink > 1) {
      const bool removed = !keepBytes && ::unlink(part.c_str()) == 0;
      ::close(fd);
      if (!removed) return {};
      continue;
    }
    const off_t length = static_cast<off_t>(keepBytes.value_or(0));
    std::FILE* file = nullptr;
    if (opened.st_size < length || ::ftruncate(fd, length) != 0 ||
        ::lseek(fd, length, SEEK_SET) != length || (file = ::fdopen(fd, "wb")) == nullptr) {
      ::close(fd);
      return {};
    }
    return {OpenResult::Opened, file};
  }
  return {};
}

bool SyncToDisk(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

// Reads at `offset` without moving where the writing goes on.
std::size_t ReadAt(std::FILE* file, std::uintmax_t offset, char* buffer, std::size_t size) {
  const ssize_t read = ::pread(::fileno(file), buffer, size, static_cast<off_t>(offset));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

Moved MoveClosedFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? Moved::Done : Moved::Failed;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Moved::Done;
  }
  if (errno == EEXIST) return Moved::NameTaken;
  if (errno != EINVAL && errno != ENOSYS) return Moved::Failed;
  // A file system that cannot refuse to replace a name: look first.
  struct stat taken {};
  if (::lstat(to.c_str(), &taken) == 0) return Moved::NameTaken;
  return ::rename(from.c_str(), to.c_str()) == 0 ? Moved::Done : Moved::Failed;
}

// Renames the part file while its lock is held, so no other run takes the name over
// between the rename and the close.
Moved MoveOpenFile(std::FILE*, const std::filesystem::path& from, const std::filesystem::path& to,
                   bool replace) {
  return MoveClosedFile(from, to, replace);
}

// Removes the part file's name, while the lock is held and only if the name is still
// this file's.
void RemoveOpenFile(std::FILE* file, const std::filesystem::path& part) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(::fileno(file), &opened) == 0 && ::lstat(part.c_str(), &named) == 0 &&
      SameFile(opened, named)) {
    ::unlink(part.c_str());
  }
}

// The new file takes the access rights of the file it replaces, so that a file only its
// owner may read is not made readable to all by a run.
void TakeAccessRights(const std::filesystem::path& file, const std::filesystem::path& of) {
  struct stat old {};
  if (::stat(of.c_str(), &old) == 0) ::chmod(file.c_str(), old.st_mode & 07777);
}

// A rename reaches the disk with its folder.
void SyncFolder(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// By its mode alone: root may write any file, yet one that nobody may write was made so
// on purpose.
bool IsReadOnly(const std::filesystem::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Linux replaces a file that is open: no program keeps a run from it.
bool OpenElsewhere(const std::filesystem::path&) { return false; }

// Linux reserves no names: a device is told by its file.
bool NamesDevice(const std::filesystem::path&) { return false; }

// The descriptor of this process that `path` names, itself or through links.
std::optional<int> ProcessDescriptor(const std::filesystem::path& path) {
  static const std::regex kDescriptor(R"(/(dev/fd|proc/self/fd)/([0-9]+)|/dev/std(in|out|err))");
  std::error_code error;
  std::filesystem::path named = std::filesystem::absolute(path, error);
  if (error) return std::nullopt;  // a relative path with no working folder
  for (int link = 0; link < 40; ++link) {
    std::smatch match;
    const std::string text = named.lexically_normal().string();
    if (std::regex_match(text, match, kDescriptor)) {
      if (match[2].matched) return std::stoi(match[2]);
      return match[3] == "in" ? 0 : match[3] == "out" ? 1 : 2;
    }
    const std::filesystem::path to = std::filesystem::read_symlink(named, error);
    if (error) return std::nullopt;
    named = named.parent_path() / to;
  }
  return std::nullopt;
}

// A descriptor the program was given, written where it stands.
std::FILE* OpenDescriptor(int descriptor) {
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return nullptr;
  std::FILE* file = ::fdopen(own, "wb");
  if (file == nullptr) ::close(own);
  return file;
}

// Whether a run holds the part file's lock; nothing is made or changed.
bool PartFileHeld(const std::filesystem::path& part) {
  const int fd = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  const bool held = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                    ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}
#endif

// Why `target` was not replaced by a rename that failed.
std::string WhyNotReplaced(const std::filesystem::path& target) {
  std::error_code error;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, error)) return "its folder no longer exists";
  if (std::filesystem::is_directory(target, error)) return "a folder has the file's name";
  if (IsReadOnly(target)) return kReadOnly;
  if (OpenElsewhere(target)) return "the file is open in another program";
  return "the file could not be replaced";
}

// Moves what was written, with `move`, to the first free name beside `file` that tells
// what it is; empty when none can be had.
template <typename Move>
std::filesystem::path KeepBeside(const std::filesystem::path& file, const Move& move) {
  const std::tm now = LocalTimeNow();
  for (int number = 1; number <= kKeptNames; ++number) {
    const std::filesystem::path kept = ReplacingFile::KeptName(file, now, number);
    const Moved moved = move(kept, false);
    if (moved == Moved::Done) return kept;
    if (moved == Moved::Failed) break;
  }
  return {};
}

// Puts a file's bytes on the disk before a rename makes it the file; false, with errno
// set, when they cannot be.
bool SyncFileToDisk(const std::filesystem::path& file) {
  std::FILE* opened = OpenFile(file, "rb+");
  if (opened == nullptr) return false;
  const bool synced = SyncToDisk(opened);
  return std::fclose(opened) == 0 && synced;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

std::filesystem::path ReplacingFile::PartFile(const std::filesystem::path& path) {
  return NameBeside(path, ".part");
}

std::filesystem::path ReplacingFile::KeptName(const std::filesystem::path& path, const std::tm& time,
                                        int number) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &time);
  std::string suffix = ".new-" + std::string(stamp);
  if (number > 1) suffix += "-" + std::to_string(number);
  // Beside the file, its folder written as it was given.
  std::filesystem::path stem = path;
  stem.replace_filename(path.stem());
  return NameBeside(stem, suffix + Utf8FromPath(path.extension()));
}

OpenResult ReplacingFile::Open(const std::filesystem::path& path,
                         std::optional<std::uintmax_t> keepBytes) {
  Discard();
  failed_ = false;
  writeError_ = 0;
  length_ = 0;
  if (WrittenDirectly(path)) {
    // A device or a pipe has no part file, so nothing to resume either.
    if (keepBytes) return OpenResult::Failed;
    const std::optional<int> descriptor = ProcessDescriptor(path);
    file_ = descriptor ? OpenDescriptor(*descriptor) : OpenFile(path, "wb");
    return file_ != nullptr ? OpenResult::Opened : OpenResult::Failed;
  }
  const auto target = LinkedFile(path);
  if (!target) return OpenResult::Failed;
  const OpenedPart part = OpenPartFile(PartFile(*target), keepBytes);
  if (part.result != OpenResult::Opened) return part.result;
  file_ = part.file;
  path_ = *target;
  length_ = keepBytes.value_or(0);
  return OpenResult::Opened;
}

bool ReplacingFile::WriteLine(std::string_view line) {
  return WriteRaw(line) && WriteRaw("\r\n");
}

bool ReplacingFile::WriteRaw(std::string_view bytes) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) NoteFailure();
  length_ += bytes.size();
  return !failed_;
}

std::string ReplacingFile::Read(std::uintmax_t offset, std::size_t size) {
  if (file_ == nullptr || failed_ || offset >= length_) return {};
  std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, length_ - offset)), '\0');
  bytes.resize(ReadAt(file_, offset, bytes.data(), bytes.size()));
  return bytes;
}

bool ReplacingFile::WriteFrom(const std::filesystem::path& built) {
  std::ifstream bytes(built, std::ios::binary);
  if (!bytes || file_ == nullptr) {
    NoteFailure();
  } else {
    char buffer[1 << 16];
    while (bytes.read(buffer, sizeof buffer) || bytes.gcount() > 0) {
      if (!WriteRaw(std::string_view(buffer, static_cast<std::size_t>(bytes.gcount())))) break;
    }
  }
  bytes.close();
  std::error_code ignored;
  std::filesystem::remove(built, ignored);
  return !failed_;
}

std::string ReplacingFile::WriteProblem() const {
  return failed_ ? WriteFailure(writeError_) : std::string();
}

std::optional<std::uintmax_t> ReplacingFile::Checkpoint() {
  if (file_ == nullptr || !Flush()) return std::nullopt;
  return length_;
}

CommitResult ReplacingFile::Commit() { return PutInPlace({}); }

CommitResult ReplacingFile::CommitBuilt(const std::filesystem::path& built) {
  return PutInPlace(built);
}

// Puts the part file, or the file `built` from it, in the place of the file; see Commit.
CommitResult ReplacingFile::PutInPlace(const std::filesystem::path& built) {
  CommitResult result;
  if (file_ == nullptr) {
    result.reason = kNotWritten;
    return result;
  }
  if (path_.empty()) {  // written directly
    if (Close()) {
      result.kind = CommitResult::Committed;
    } else {
      result.reason = WriteFailure(writeError_);
    }
    return result;
  }
  if (!Flush()) {
    result.reason = WriteFailure(writeError_);
    return result;
  }
  std::error_code error;
  if (!built.empty() && !SyncFileToDisk(built)) {
    result.reason = WriteFailure(errno);
    std::filesystem::remove(built, error);
    return result;
  }
  const std::filesystem::path from = built.empty() ? PartFile(path_) : built;
  const auto move = [&](const std::filesystem::path& to, bool replace) {
    return built.empty() ? MoveOpenFile(file_, from, to, replace)
                         : MoveClosedFile(from, to, replace);
  };
  // A read-only file keeps its bytes, also where the system would let a rename replace
  // it.
  if (IsReadOnly(path_)) {
    result.reason = kReadOnly;
  } else {
    TakeAccessRights(from, path_);
    if (move(path_, true) == Moved::Done) {
      result.kind = CommitResult::Committed;
    } else {
      result.reason = WhyNotReplaced(path_);
    }
  }
  if (result.kind != CommitResult::Committed) {
    result.keptAs = KeepBeside(path_, move);
    // No name beside the file could be had (one too long for the file system, say): the
    // bytes stay where they are rather than be lost.
    if (result.keptAs.empty() && std::filesystem::exists(from, error)) result.keptAs = from;
    if (result.keptAs.empty()) {
      Discard();
      return result;
    }
    result.kind = CommitResult::KeptBeside;
  }
  // The shops a file was built from go once it is in place.
  if (!built.empty()) RemoveOpenFile(file_, PartFile(path_));
  SyncFolder(path_);
  Close();
  path_.clear();
  return result;
}

void ReplacingFile::Keep() {
  Flush();
  Close();
  path_.clear();
}

void ReplacingFile::Discard() {
  if (file_ != nullptr && !path_.empty()) RemoveOpenFile(file_, PartFile(path_));
  Close();
  path_.clear();
}

// Puts what was written on the disk: a device or a pipe takes it as it comes.
bool ReplacingFile::Flush() {
  if (failed_) return false;
  if (std::fflush(file_) != 0 || (!path_.empty() && !SyncToDisk(file_))) NoteFailure();
  return !failed_;
}

// Without a sync: what is committed or kept was synced before; what is discarded needs
// none.
bool ReplacingFile::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fflush(file_) != 0) NoteFailure();
  if (std::fclose(file_) != 0) NoteFailure();
  file_ = nullptr;
  return !failed_;
}

// Only the first failure tells why the file was not written.
void ReplacingFile::NoteFailure() {
  if (failed_) return;
  failed_ = true;
  writeError_ = errno;
}

bool WrittenDirectly(const std::filesystem::path& path) {
  if (ProcessDescriptor(path) || NamesDevice(path)) return true;
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

TargetProblem CheckTarget(const std::filesystem::path& path) {
  if (WrittenDirectly(path)) return TargetProblem::None;
  // NTFS would take "au 12:00.csv" for the stream "00.csv" of a file "au 12", where no
  // one would see it.
  if (CharacterNotInNames(path)) return TargetProblem::CharacterNotAllowed;
  const auto target = LinkedFile(path);
  if (!target) return TargetProblem::None;  // a loop of links: the run's Open tells
  std::error_code error;
  const std::filesystem::path folder = target->has_parent_path() ? target->parent_path() : ".";
  if (!std::filesystem::is_directory(folder, error)) return TargetProblem::FolderMissing;
  const auto status = std::filesystem::status(*target, error);
  if (std::filesystem::is_directory(status)) return TargetProblem::NotAFile;
  const bool exists = std::filesystem::exists(status);
  if (PartFileHeld(ReplacingFile::PartFile(*target))) return TargetProblem::BeingWritten;
  if (exists && IsReadOnly(*target)) return TargetProblem::ReadOnly;
  if (exists && OpenElsewhere(*target)) return TargetProblem::InUse;
  return TargetProblem::None;
}

std::optional<char32_t> CharacterNotInNames([[maybe_unused]] const std::filesystem::path& path) {
#ifdef _WIN32
  std::wstring_view text = path.native();
  // The long form and the device form begin with "?" and ".", and go on as any path.
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) text.remove_prefix(4);
  const bool drive = text.size() >= 2 && text[1] == L':' &&
                     ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
  if (drive) text.remove_prefix(2);
  constexpr std::wstring_view kKeptOut = L":*?\"<>|";
  for (const wchar_t c : text) {
    if (c < 0x20 || kKeptOut.find(c) != std::wstring_view::npos) return c;
  }
#endif
  return std::nullopt;
}

}  // namespace corvane

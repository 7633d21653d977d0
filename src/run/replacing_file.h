// A file that a run writes beside its target and puts in the target's place in one
// step once the run is done, and what would keep it from doing so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// How opening a run's file went.
enum class OpenResult {
  Opened,
  InUse,   // another run, in this process or another, is writing the same file; nothing
           // was touched
  Failed,
};

// How a run's file was put into place.
struct CommitResult {
  enum Kind {
    Committed,   // the file holds what was written
    KeptBeside,  // the file was not replaced; what was written is in `keptAs` beside it,
                 // the part file itself where no other name could be had
    NotWritten,  // the file was not replaced and nothing is kept beside it: a write
                 // failed (the part file then stays open, see Commit), or the part file
                 // is gone with its folder
  } kind = NotWritten;
  std::filesystem::path keptAs;
  std::string reason;  // for KeptBeside and NotWritten: why, in plain English
};

// The file of a run, in any format. Its bytes go to a file
// beside it, "<name>.part", which Commit moves into place in one step: a reader never
// sees half a file, and a run that ends early, or a process that is killed, never
// damages the file it would replace. A target that exists but is no regular file (a
// device, a pipe) is written directly.
//
// The part file is locked while it is open, so that two runs never write the same
// file; a part file that no run holds (one left by a killed run) is taken over. A
// target that is a symbolic link is written through it: the file it finally names is
// replaced, its part file beside it, and the link stays a link.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // discards what was not committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens the part file of `path` and locks it. Without `keepBytes` it starts empty;
  // with them an existing part file keeps that many bytes and the writing goes on after
  // them (a run resumed), and it is Failed when the part file is missing or shorter.
  OpenResult Open(const std::filesystem::path& path,
                  std::optional<std::uintmax_t> keepBytes = std::nullopt);
  // Writes the text and CR LF; false once any write has failed.
  bool WriteLine(std::string_view line);
  bool WriteRaw(std::string_view bytes);
  // Puts what was written on the disk and returns how long the file is so far; nothing
  // once a write has failed.
  std::optional<std::uintmax_t> Checkpoint();
  // Why a write failed, in plain English ("the disk is full"); empty while none has.
  std::string WriteProblem() const;
  // Flushes and closes the part file and puts it in the place of the file. A file that
  // cannot be replaced (read-only, open in another program, a folder now has its name)
  // keeps its bytes, and the part file is kept beside it under a name that tells what it
  // is (KeptName), or as it is where no such name can be had. When anything written did
  // not reach the disk, nothing is replaced and the part file stays open, for the caller
  // to Keep or Discard (as the destructor does).
  CommitResult Commit();
  // Up to `size` bytes of what was written, from `offset` on, read through the part
  // file's own handle (while it is held no other may open it on Windows); fewer at its
  // end, none after it or on a failure. Meant for after a Checkpoint.
  std::string Read(std::uintmax_t offset, std::size_t size);
  // Commits the file `built` from what was written (a workbook, say) in its place: as
  // Commit, with `built` renamed where Commit renames the part file. The part file keeps
  // what was written until the built file is in place (a run killed meanwhile can still
  // be continued), and then goes. A built file that cannot be put on the disk is removed
  // and the part file stays open, as after a failed write.
  CommitResult CommitBuilt(const std::filesystem::path& built);
  // Writes the bytes of the file `built` and removes it: how a file written directly (a
  // device) is given a file built from its shops. False, as after any failed write, when
  // they cannot all be written.
  bool WriteFrom(const std::filesystem::path& built);
  // The part file that holds the bytes; empty when the file is written directly.
  std::filesystem::path PartPath() const { return path_.empty() ? path_ : PartFile(path_); }
  // Closes the part file and leaves it, unlocked, for a run that resumes it.
  void Keep();
  // Closes and removes the part file; the file keeps what it held.
  void Discard();

  // The file that holds the bytes until they are committed: "<name>.part", cut short
  // where that would be too long a name (NameBeside).
  static std::filesystem::path PartFile(const std::filesystem::path& path);
  // The name beside `path` a file is kept under when it cannot replace it, written at
  // `time`: "<stem>.new-YYYYMMDD-HHMMSS<extension>", with "-<number>" after the time
  // from number 2 on, the stem cut short where the name would be too long. The extension
  // stays last, so the file opens as the other would.
  static std::filesystem::path KeptName(const std::filesystem::path& path, const std::tm& time,
                                        int number);

 private:
  CommitResult PutInPlace(const std::filesystem::path& built);
  bool Flush();
  bool Close();
  void NoteFailure();

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;  // the file a part file stands for; empty when written
                                // directly
  std::uintmax_t length_ = 0;   // of the file so far
  int writeError_ = 0;          // why the first write failed (errno), 0 while none has
  bool failed_ = false;
};

// Whether a run writes `path` as it goes, with no part file: a device or a pipe, named
// or reached through links, or a descriptor the program was given ("/dev/stdout",
// "/dev/fd/N", "/proc/self/fd/N"), which is written as the shell opened it, also where
// that is a file (appended to with ">>", say), never reopened or replaced. On Windows
// also a name that Windows reads as a device, which need not exist as a file: NUL,
// CON, COM1 or LPT1, in any folder and case, with any extension ("nul.csv").
bool WrittenDirectly(const std::filesystem::path& path);

// What would keep a run from replacing a file, told before the run starts.
enum class TargetProblem {
  None,
  ReadOnly,       // its mode lets nobody write it (Windows: its read-only attribute)
  InUse,          // Windows: another program holds it open, as a spreadsheet does;
                  // never on Linux, where an open file can be replaced
  BeingWritten,   // another run is writing it
  FolderMissing,  // its folder does not exist
  NotAFile,       // it is a folder
  CharacterNotAllowed,  // Windows: its path holds a character Windows keeps out of
                        // names (CharacterNotInNames); never on Linux
};
TargetProblem CheckTarget(const std::filesystem::path& path);

// The first character of `path` that Windows keeps out of the names of files and
// folders: one of : * ? " < > | or a control character. The colon of a drive ("C:\",
// "\\?\C:\") is no name's. Nothing when there is none, and always on Linux, which keeps
// only "/" and the null character out of names.
std::optional<char32_t> CharacterNotInNames(const std::filesystem::path& path);

}  // namespace corvane

#include "run/replacing_file.h"

#ifdef _WIN32
#include <winsock2.h>  // before windows.h, as the test servers' headers need it
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "common/file_path.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The part file's bytes while a run holds it. On Windows the run holds it with the right
// to rename it, so a reader must let it do so (as the C library's readers do not).
std::string PartBytes(const std::filesystem::path& part) {
#ifdef _WIN32
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE file = CreateFileW(part.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(cannot be read)";
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  CloseHandle(file);
  return bytes;
#else
  return ReadBytes(part);
#endif
}

#ifndef _WIN32
TEST(ReplacingFile, AWriteThatCannotReachTheDeviceIsReported) {
  ReplacingFile file;
  ASSERT_EQ(file.Open("/dev/full"), OpenResult::Opened);
  const std::string line(1 << 16, 'x');
  file.WriteLine(line);
  EXPECT_EQ(file.Checkpoint(), std::nullopt);
  const CommitResult committed = file.Commit();
  EXPECT_EQ(committed.kind, CommitResult::NotWritten);
  EXPECT_EQ(committed.reason, "the disk is full");
}

// A pipe reached through a link, as /dev/stdout reaches a program's standard output:
// written as it goes, with no part file.
TEST(ReplacingFile, APipeBehindALinkIsWrittenDirectly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ReplacingFile file;
  ASSERT_EQ(file.Open("/proc/self/fd/" + std::to_string(ends[1])), OpenResult::Opened);
  ::close(ends[1]);
  EXPECT_TRUE(file.PartPath().empty());
  EXPECT_TRUE(file.WriteLine("a line"));
  EXPECT_EQ(file.Commit().kind, CommitResult::Committed);
  char bytes[16] = {};
  EXPECT_EQ(::read(ends[0], bytes, sizeof bytes), 8);
  EXPECT_EQ(std::string(bytes), "a line\r\n");
  ::close(ends[0]);
}
#endif

TEST(ReplacingFile, AFileInAMissingFolderCannotBeOpened) {
  TempDir folder;
  ReplacingFile file;
  EXPECT_EQ(file.Open(folder / "missing" / "out.csv"), OpenResult::Failed);
  EXPECT_FALSE(file.WriteLine("x"));
}

// The file's own name and that of a link to it lead to the same part file.
TEST(ReplacingFile, OneRunWritesAFileAtATime) {
  TempDir folder;
  const auto target = folder / "out.csv";
  const auto part = ReplacingFile::PartFile(target);
  ReplacingFile first;
  ASSERT_EQ(first.Open(target), OpenResult::Opened);
  ASSERT_TRUE(first.WriteRaw("first run"));
  ASSERT_TRUE(first.Checkpoint());

  std::vector<std::filesystem::path> names = {target};
#ifndef _WIN32
  std::filesystem::create_symlink("out.csv", folder / "link.csv");
  names.push_back(folder / "link.csv");
#endif
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    for (const auto keep : {std::optional<std::uintmax_t>(), std::optional<std::uintmax_t>(3)}) {
      ReplacingFile second;
      EXPECT_EQ(second.Open(name, keep), OpenResult::InUse);
      EXPECT_FALSE(second.WriteRaw("second run"));
      second.Discard();  // must not remove the part file of the first
      EXPECT_EQ(PartBytes(part), "first run");
    }
  }
  EXPECT_EQ(first.Commit().kind, CommitResult::Committed);
  EXPECT_EQ(ReadBytes(target), "first run");
}

#ifndef _WIN32
// flock belongs to the open file description: another process is refused too, and a
// process that ends without closing leaves the file to the next run.
TEST(ReplacingFile, ARunInAnotherProcessIsRefusedWhileOneWritesTheFile) {
  TempDir folder;
  const auto target = folder / "out.csv";
  const auto part = ReplacingFile::PartFile(target);
  const auto openInAChild = [&](bool leaveOpen) {
    const pid_t child = ::fork();
    if (child == 0) {
      ReplacingFile file;
      const OpenResult opened = file.Open(target);
      if (opened == OpenResult::Opened && leaveOpen) {
        file.WriteRaw("killed run");
        file.Checkpoint();
        ::_exit(0);  // as a killed process: the part file stays, unlocked
      }
      ::_exit(static_cast<int>(opened) + 10);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  ReplacingFile first;
  ASSERT_EQ(first.Open(target), OpenResult::Opened);
  ASSERT_TRUE(first.WriteRaw("first run"));
  ASSERT_TRUE(first.Checkpoint());
  EXPECT_EQ(openInAChild(false), static_cast<int>(OpenResult::InUse) + 10);
  EXPECT_EQ(ReadBytes(part), "first run");
  first.Discard();

  ASSERT_EQ(openInAChild(true), 0);
  EXPECT_EQ(ReadBytes(part), "killed run");
  ReplacingFile next;
  ASSERT_EQ(next.Open(target), OpenResult::Opened);
  EXPECT_EQ(ReadBytes(part), "");
  next.WriteRaw("next run");
  EXPECT_EQ(next.Commit().kind, CommitResult::Committed);
  EXPECT_EQ(ReadBytes(target), "next run");
}

// A name planted where the part file goes is never written through: a fresh run makes
// a file of its own there, a resumed one refuses.
TEST(ReplacingFile, ALinkPlantedAsThePartFileNeverHasItsFileWritten) {
  enum class Plant { SymbolicLink, HardLink, Folder };
  const struct {
    const char* what;
    Plant plant;
    bool resumed;
    OpenResult expected;
  } cases[] = {
      {"symbolic link", Plant::SymbolicLink, false, OpenResult::Opened},
      {"symbolic link, resumed", Plant::SymbolicLink, true, OpenResult::Failed},
      {"hard link", Plant::HardLink, false, OpenResult::Opened},
      {"hard link, resumed", Plant::HardLink, true, OpenResult::Failed},
      {"folder", Plant::Folder, false, OpenResult::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const auto victim = folder / "victim";
    const auto target = folder / "out.csv";
    const auto part = ReplacingFile::PartFile(target);
    WriteBytes(victim, "precious bytes");
    switch (c.plant) {
      case Plant::SymbolicLink: std::filesystem::create_symlink(victim, part); break;
      case Plant::HardLink: std::filesystem::create_hard_link(victim, part); break;
      case Plant::Folder: std::filesystem::create_directory(part); break;
    }
    ReplacingFile file;
    const auto keep = c.resumed ? std::optional<std::uintmax_t>(0) : std::nullopt;
    ASSERT_EQ(file.Open(target, keep), c.expected);
    if (c.expected == OpenResult::Opened) {
      file.WriteRaw("new");
      ASSERT_TRUE(file.Checkpoint());
      EXPECT_FALSE(std::filesystem::is_symlink(part));
      EXPECT_EQ(std::filesystem::hard_link_count(part), 1u);
      EXPECT_EQ(file.Commit().kind, CommitResult::Committed);
      EXPECT_EQ(ReadBytes(target), "new");
    }
    EXPECT_EQ(ReadBytes(victim), "precious bytes");
  }
}

// The file a link finally names is replaced, its part file beside it, and the links
// stay links.
TEST(ReplacingFile, ALinkedTargetIsWrittenThroughItsLinks) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it names
    bool realExists;
  } cases[] = {
      {"one link", {{"out.csv", "real/data.csv"}}, true},
      {"a chain, relative and absolute",
       {{"out.csv", "chain.csv"}, {"chain.csv", "@/real/data.csv"}},
       true},
      {"a link to a file not made yet", {{"out.csv", "real/data.csv"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    std::filesystem::create_directory(folder / "real");
    const auto real = folder / "real" / "data.csv";
    if (c.realExists) WriteBytes(real, "old");
    for (const auto& [name, names] : c.links) {
      const std::filesystem::path to =
          names.starts_with('@') ? folder.Path() / names.substr(2) : std::filesystem::path(names);
      std::filesystem::create_symlink(to, folder / name);
    }
    const auto target = folder / "out.csv";
    EXPECT_EQ(LinkedFile(target), real);
    ReplacingFile file;
    ASSERT_EQ(file.Open(target), OpenResult::Opened);
    file.WriteRaw("new");
    ASSERT_TRUE(file.Checkpoint());
    EXPECT_EQ(ReadBytes(ReplacingFile::PartFile(real)), "new");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(
        ReplacingFile::PartFile(target))));
    EXPECT_EQ(file.Commit().kind, CommitResult::Committed);
    EXPECT_EQ(ReadBytes(real), "new");
    for (const auto& link : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder / link.first)) << link.first;
    }
  }
}

// The file that takes another's place keeps its access rights, a part file's or a built
// file's: a file only its owner may read stays so.
TEST(ReplacingFile, TheNewFileKeepsTheAccessRightsOfTheOld) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permissions";
#endif
  using std::filesystem::perms;
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built ? "a built file" : "the part file");
    TempDir folder;
    const auto target = folder / "shops.csv";
    WriteBytes(target, "old");
    std::filesystem::permissions(target, perms::owner_read | perms::owner_write);
    ReplacingFile file;
    ASSERT_EQ(file.Open(target), OpenResult::Opened);
    file.WriteRaw("new");
    if (built) WriteBytes(folder / "built", "built");
    EXPECT_EQ((built ? file.CommitBuilt(folder / "built") : file.Commit()).kind,
              CommitResult::Committed);
    EXPECT_EQ(ReadBytes(target), built ? "built" : "new");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              perms::owner_read | perms::owner_write);
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(target)));
  }
}

// A descriptor the program was given is written as it stands: a file the shell opened to
// append to (">> log.txt" with "--output /dev/stdout") keeps what it held and is never
// reopened or replaced, however the descriptor is named.
TEST(ReplacingFile, ADescriptorTheProgramWasGivenIsWrittenAsItStands) {
#ifdef _WIN32
  GTEST_SKIP() << "descriptors named by paths";
#else
  TempDir folder;
  const auto log = folder / "log.txt";
  WriteBytes(log, "earlier\n");
  const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  const std::string number = std::to_string(appending);
  std::filesystem::create_symlink("/dev/fd/" + number, folder / "out.csv");
  const std::filesystem::path names[] = {"/dev/fd/" + number, "/proc/self/fd/" + number,
                                         folder / "out.csv"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(WrittenDirectly(name));
    ReplacingFile file;
    ASSERT_EQ(file.Open(name), OpenResult::Opened);
    file.WriteRaw("line\n");
    EXPECT_EQ(file.Commit().kind, CommitResult::Committed);
  }
  ::close(appending);
  EXPECT_EQ(ReadBytes(log), "earlier\nline\nline\nline\n");
  EXPECT_EQ(testing::FilesIn(folder.Path()), (std::vector<std::string>{"log.txt", "out.csv"}));
#endif
}

TEST(LinkedFile, ALoopOfLinksNamesNoFile) {
  TempDir folder;
  std::filesystem::create_symlink("b", folder / "a");
  std::filesystem::create_symlink("a", folder / "b");
  EXPECT_EQ(LinkedFile(folder / "a"), std::nullopt);
  EXPECT_EQ(LinkedFile(folder / "plain"), folder / "plain");
  ReplacingFile file;
  EXPECT_EQ(file.Open(folder / "a"), OpenResult::Failed);
}
#endif

#ifdef _WIN32
// Windows reads these names as its devices in any folder, in any case and whatever
// follows a dot, a colon or spaces: they are written directly, nothing made beside them,
// and "nul.csv" is NUL as Windows reads it. A long-form name, or one that only begins as
// a device's, names a file.
TEST(ReplacingFile, AWindowsDeviceNameIsWrittenDirectly) {
  TempDir folder;
  const auto in = [&](const char* name) { return (folder / name).wstring(); };
  const struct {
    std::wstring name;
    bool device;
  } cases[] = {
      {L"NUL", true},
      {in("nul.csv"), true},
      {in("Con.tar.gz"), true},
      {L"aux .csv", true},
      {L"prn:", true},
      {in("COM1"), true},
      {L"lpt9.geojson", true},
      {L"C:com\u00B2", true},
      {L"NULL", false},
      {L"COM10.csv", false},
      {L"COM0", false},
      {L"CONSOLE.csv", false},
      {in("nul") + L"\\shops.csv", false},
      {L"\\\\?\\" + in("NUL"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromPath(c.name));
    EXPECT_EQ(WrittenDirectly(c.name), c.device);
  }
  for (const char* name : {"NUL", "nul.csv"}) {
    SCOPED_TRACE(name);
    ReplacingFile file;
    ASSERT_EQ(file.Open(folder / name), OpenResult::Opened);
    EXPECT_TRUE(file.PartPath().empty());
    EXPECT_TRUE(file.WriteLine("a line"));
    EXPECT_EQ(file.Commit().kind, CommitResult::Committed);
  }
  EXPECT_EQ(testing::FilesIn(folder.Path()), std::vector<std::string>{});
}
#endif

TEST(ReplacingFile, KeptNamesTellTheTimeAndKeepTheExtension) {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 13;
  time.tm_hour = 12;
  time.tm_min = 5;
  time.tm_sec = 1;
  const struct {
    const char* target;
    int number;
    const char* kept;
  } cases[] = {
      {"docomo.csv", 1, "docomo.new-20261213-120501.csv"},
      {"docomo.csv", 2, "docomo.new-20261213-120501-2.csv"},
      {"au.shops.geojson", 1, "au.shops.new-20261213-120501.geojson"},
      {"plain", 3, "plain.new-20261213-120501-3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplacingFile::KeptName(std::filesystem::path("folder") / c.target, time, c.number),
              std::filesystem::path("folder") / c.kept);
  }
}

// The files in `folder` named as kept files of docomo.csv.
int KeptFilesOfDocomo(const std::filesystem::path& folder) {
  const std::regex kept(R"(docomo\.new-\d{8}-\d{6}(-\d+)?\.csv)");
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (std::regex_match(entry.path().filename().string(), kept)) ++found;
  }
  return found;
}

// A file that cannot be replaced keeps its bytes, and the run's are kept beside it; a
// folder that is gone leaves nowhere to keep them.
TEST(ReplacingFile, AFileThatCannotBeReplacedKeepsItsBytesAndTheNewOnesGoBesideIt) {
  enum class Obstacle { ReadOnly, FolderInItsPlace, FolderGone, KeptNameTaken };
  const struct {
    const char* what;
    Obstacle obstacle;
    CommitResult::Kind kind;
    const char* reason;
  } cases[] = {
      {"read-only", Obstacle::ReadOnly, CommitResult::KeptBeside, "the file is read-only"},
      {"a folder in its place", Obstacle::FolderInItsPlace, CommitResult::KeptBeside,
       "a folder has the file's name"},
#ifndef _WIN32  // where a folder with an open file in it cannot be removed
      {"its folder gone", Obstacle::FolderGone, CommitResult::NotWritten,
       "its folder no longer exists"},
#endif
      {"the kept name taken", Obstacle::KeptNameTaken, CommitResult::KeptBeside,
       "the file is read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const auto folder = top / "files";
    std::filesystem::create_directory(folder);
    const auto target = folder / "docomo.csv";
    if (c.obstacle != Obstacle::FolderInItsPlace) WriteBytes(target, "old");
    ReplacingFile file;
    ASSERT_EQ(file.Open(target), OpenResult::Opened);
    ASSERT_TRUE(file.WriteRaw("new lines"));

    std::vector<std::filesystem::path> taken;
    switch (c.obstacle) {
      case Obstacle::KeptNameTaken: {
        // Every name of the seconds around the commit.
        const auto now = std::chrono::system_clock::now();
        for (int second = -2; second <= 10; ++second) {
          const std::time_t time =
              std::chrono::system_clock::to_time_t(now + std::chrono::seconds(second));
          const auto name = ReplacingFile::KeptName(target, *std::localtime(&time), 1);
          WriteBytes(name, "someone's");
          taken.push_back(name);
        }
      }
        [[fallthrough]];
      case Obstacle::ReadOnly:
        std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
        break;
      case Obstacle::FolderInItsPlace:
        std::filesystem::create_directories(target / "inside");
        break;
      case Obstacle::FolderGone: std::filesystem::remove_all(folder); break;
    }
    const CommitResult committed = file.Commit();
    EXPECT_EQ(committed.kind, c.kind);
    EXPECT_EQ(committed.reason, c.reason);
    if (c.obstacle == Obstacle::FolderGone) {
      EXPECT_FALSE(std::filesystem::exists(folder));
      continue;
    }
    if (c.obstacle == Obstacle::FolderInItsPlace) {
      EXPECT_TRUE(std::filesystem::exists(target / "inside"));
    } else {
      EXPECT_EQ(ReadBytes(target), "old");
    }
    EXPECT_EQ(ReadBytes(committed.keptAs), "new lines");
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(target)));
    EXPECT_EQ(KeptFilesOfDocomo(folder), static_cast<int>(taken.size()) + 1);
    for (const auto& name : taken) EXPECT_EQ(ReadBytes(name), "someone's");
    if (c.obstacle == Obstacle::KeptNameTaken) {
      EXPECT_TRUE(committed.keptAs.stem().string().ends_with("-2")) << committed.keptAs;
    }
    // Windows removes no read-only file.
    std::error_code ignored;
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
}

#ifdef _WIN32
// A name in Windows' long form, "\\?\C:\..." (how a path longer than 260 characters is
// written), is replaced by that name; one that cannot be keeps the new lines beside it.
TEST(ReplacingFile, ALongFormNameIsReplacedOrKeptBesideByItsOwnName) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "replaced");
    TempDir folder;
    const auto target = folder / "docomo.csv";
    WriteBytes(target, "old");
    if (readOnly) std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    ReplacingFile file;
    ASSERT_EQ(file.Open(L"\\\\?\\" + target.wstring()), OpenResult::Opened);
    ASSERT_TRUE(file.WriteRaw("new lines"));
    const CommitResult committed = file.Commit();
    EXPECT_EQ(committed.kind, readOnly ? CommitResult::KeptBeside : CommitResult::Committed)
        << committed.reason;
    EXPECT_EQ(ReadBytes(target), readOnly ? "old" : "new lines");
    EXPECT_EQ(KeptFilesOfDocomo(folder.Path()), readOnly ? 1 : 0);
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(target)));
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}
#endif

// The new lines of a file that cannot be replaced are kept whatever its name: beside a
// long name under a kept name cut to fit, and in the part file itself when no kept name
// can be had.
TEST(ReplacingFile, TheNewLinesAreKeptWhereNoWholeKeptNameFitsOrIsFree) {
  const struct {
    const char* what;
    std::string name;
    bool everyKeptNameTaken;
  } cases[] = {
      {"a name too long for a whole kept name", std::string(240, 'a') + ".csv", false},
      {"every kept name taken", "docomo.csv", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const auto target = folder / c.name;
    WriteBytes(target, "old");
    ReplacingFile file;
    ASSERT_EQ(file.Open(target), OpenResult::Opened);
    ASSERT_TRUE(file.WriteRaw("new lines"));
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    if (c.everyKeptNameTaken) {
      // Every name of the seconds around the commit.
      const auto now = std::chrono::system_clock::now();
      for (int second = -2; second <= 10; ++second) {
        const std::time_t time =
            std::chrono::system_clock::to_time_t(now + std::chrono::seconds(second));
        for (int number = 1; number <= 99; ++number) {
          WriteBytes(ReplacingFile::KeptName(target, *std::localtime(&time), number), "taken");
        }
      }
    }

    const CommitResult committed = file.Commit();
    EXPECT_EQ(committed.kind, CommitResult::KeptBeside);
    EXPECT_EQ(committed.reason, "the file is read-only");
    EXPECT_EQ(ReadBytes(committed.keptAs), "new lines");
    EXPECT_EQ(committed.keptAs == ReplacingFile::PartFile(target), c.everyKeptNameTaken)
        << committed.keptAs;
    EXPECT_EQ(ReadBytes(target), "old");
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// A resumed run keeps the bytes the part file held up to the length it was told, and
// goes on after them; one whose part file is missing or shorter does not start.
TEST(ReplacingFile, AResumedRunGoesOnAfterTheBytesItKeeps) {
  const struct {
    const char* what;
    std::optional<std::string> part;  // nothing: no part file
    std::uintmax_t keep;
    OpenResult expected;
    std::string committed;
  } cases[] = {
      {"a prefix", "abcdef", 3, OpenResult::Opened, "abcXYZ"},
      {"all of it", "abcdef", 6, OpenResult::Opened, "abcdefXYZ"},
      {"nothing of it", "abcdef", 0, OpenResult::Opened, "XYZ"},
      {"more than it holds", "abcdef", 7, OpenResult::Failed, ""},
      {"no part file", std::nullopt, 0, OpenResult::Failed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const auto target = folder / "out.csv";
    const auto part = ReplacingFile::PartFile(target);
    WriteBytes(target, "old");
    if (c.part) WriteBytes(part, *c.part);
    ReplacingFile file;
    ASSERT_EQ(file.Open(target, c.keep), c.expected);
    if (c.expected != OpenResult::Opened) {
      EXPECT_EQ(std::filesystem::exists(part), c.part.has_value());
      if (c.part) {
        EXPECT_EQ(ReadBytes(part), *c.part);
      }
      EXPECT_EQ(ReadBytes(target), "old");
      continue;
    }
    ASSERT_TRUE(file.WriteRaw("XYZ"));
    EXPECT_EQ(file.Checkpoint(), c.committed.size());
    EXPECT_EQ(PartBytes(part), c.committed);
    EXPECT_EQ(file.Commit().kind, CommitResult::Committed);
    EXPECT_EQ(ReadBytes(target), c.committed);
  }
}

// Keep leaves the part file, unlocked, for the run that resumes it; Discard removes it.
TEST(ReplacingFile, KeptPartFilesAreResumedAndDiscardedOnesAreGone) {
  TempDir folder;
  const auto target = folder / "out.csv";
  const auto part = ReplacingFile::PartFile(target);
  ReplacingFile first;
  ASSERT_EQ(first.Open(target), OpenResult::Opened);
  first.WriteLine("one");
  const auto checkpoint = first.Checkpoint();
  EXPECT_EQ(checkpoint, 5u);
  first.WriteLine("half");
  first.Keep();
  EXPECT_EQ(ReadBytes(part), "one\r\nhalf\r\n");
  EXPECT_FALSE(std::filesystem::exists(target));

  ReplacingFile resumed;
  ASSERT_EQ(resumed.Open(target, checkpoint), OpenResult::Opened);
  resumed.WriteLine("two");
  EXPECT_EQ(resumed.Checkpoint(), 10u);
  resumed.Discard();
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// What a front end is told before a run starts; the check itself makes and changes
// nothing.
TEST(CheckTarget, TellsWhatWouldKeepARunFromReplacingTheFile) {
  enum class Setup { Nothing, File, ReadOnly, Folder, FileAsFolder, PartHeld, PartLeft, Link };
  const struct {
    const char* what;
    Setup setup;
    std::string name;
    TargetProblem expected;
  } cases[] = {
      {"a new file", Setup::Nothing, "out.csv", TargetProblem::None},
      {"a file", Setup::File, "out.csv", TargetProblem::None},
      {"a read-only file", Setup::ReadOnly, "out.csv", TargetProblem::ReadOnly},
      {"a folder", Setup::Folder, "out.csv", TargetProblem::NotAFile},
      {"a missing folder", Setup::Nothing, "missing/out.csv", TargetProblem::FolderMissing},
      {"a file for a folder", Setup::FileAsFolder, "plain/out.csv", TargetProblem::FolderMissing},
      {"another run writing it", Setup::PartHeld, "out.csv", TargetProblem::BeingWritten},
      {"a part file a killed run left", Setup::PartLeft, "out.csv", TargetProblem::None},
#ifndef _WIN32
      {"a link to a read-only file", Setup::Link, "link.csv", TargetProblem::ReadOnly},
      {"a device", Setup::Nothing, "/dev/null", TargetProblem::None},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const auto target = c.name.starts_with('/') ? std::filesystem::path(c.name) : folder / c.name;
    const auto part = ReplacingFile::PartFile(folder / "out.csv");
    const auto readOnly = [&] {
      WriteBytes(folder / "out.csv", "old");
      std::filesystem::permissions(folder / "out.csv", std::filesystem::perms::owner_read);
    };
    ReplacingFile holder;
    switch (c.setup) {
      case Setup::Nothing: break;
      case Setup::File: WriteBytes(target, "old"); break;
      case Setup::ReadOnly: readOnly(); break;
      case Setup::Folder: std::filesystem::create_directory(target); break;
      case Setup::FileAsFolder: WriteBytes(folder / "plain", "a file"); break;
      case Setup::PartHeld:
        WriteBytes(target, "old");
        ASSERT_EQ(holder.Open(target), OpenResult::Opened);
        holder.WriteRaw("held");
        ASSERT_TRUE(holder.Checkpoint());
        break;
      case Setup::PartLeft: WriteBytes(part, "left"); break;
      case Setup::Link:
        readOnly();
        std::filesystem::create_symlink("out.csv", target);
        break;
    }
    const bool partBefore = std::filesystem::exists(part);
    const std::string partBytes = partBefore ? PartBytes(part) : "";
    EXPECT_EQ(CheckTarget(target), c.expected);
    EXPECT_EQ(std::filesystem::exists(part), partBefore);
    if (partBefore) {
      EXPECT_EQ(PartBytes(part), partBytes);
    }
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(target)) && !partBefore);
    // Windows removes no read-only file.
    std::error_code ignored;
    std::filesystem::permissions(folder / "out.csv", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
}

#ifdef _WIN32
// A name with a character that Windows keeps out of names is refused before anything is
// made: NTFS would take "au 12:00.csv" for the stream "00.csv" of a file "au 12". A
// drive's colon, also in the long form, is no name's.
TEST(CheckTarget, ANameWindowsKeepsACharacterOutOfIsRefused) {
  TempDir folder;
  const auto in = [&](const wchar_t* name) { return (folder.Path() / name).wstring(); };
  const struct {
    std::wstring name;
    std::optional<char32_t> character;
  } cases[] = {
      {in(L"au.csv"), std::nullopt},
      {L"\\\\?\\" + in(L"au.csv"), std::nullopt},
      {L"au.csv", std::nullopt},
      {in(L"au 12:00.csv"), U':'},
      {L"\\\\?\\" + in(L"au 12:00.csv"), U':'},
      {L"C:au:1.csv", U':'},
      {in(L"a*.csv"), U'*'},
      {in(L"a?.csv"), U'?'},
      {in(L"\"a\".csv"), U'"'},
      {in(L"<a>.csv"), U'<'},
      {in(L"a|b\\au.csv"), U'|'},
      {in(L"a\tb.csv"), U'\t'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromPath(c.name));
    EXPECT_EQ(CharacterNotInNames(c.name), c.character);
    EXPECT_EQ(CheckTarget(c.name),
              c.character ? TargetProblem::CharacterNotAllowed : TargetProblem::None);
  }
  EXPECT_EQ(testing::FilesIn(folder.Path()), std::vector<std::string>{});
}

// A spreadsheet holds the file it shows open, sharing it only with readers: it can be
// neither replaced nor removed until it is closed.
TEST(CheckTarget, AFileAnotherProgramHoldsIsInUseAndKeptBesideWhenItCannotBeReplaced) {
  TempDir folder;
  const auto target = folder / "out.csv";
  WriteBytes(target, "old");
  const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CheckTarget(target), TargetProblem::InUse);
  ReplacingFile file;
  ASSERT_EQ(file.Open(target), OpenResult::Opened);
  file.WriteRaw("new");
  const CommitResult committed = file.Commit();
  CloseHandle(held);
  EXPECT_EQ(committed.kind, CommitResult::KeptBeside);
  EXPECT_EQ(committed.reason, "the file is open in another program");
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(ReadBytes(committed.keptAs), "new");
  EXPECT_EQ(CheckTarget(target), TargetProblem::None);
}
#endif

}  // namespace
}  // namespace corvane

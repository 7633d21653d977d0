// Holds a file open as a spreadsheet does while it shows it: for reading and writing,
// shared with readers alone, so that no other program can write, replace or remove it.
// Used by scripts/windows/held-file-check.sh under Wine.
//
//   corvane-hold-file FILE STOP SECONDS [AFTER]
//
// With AFTER, waits until that file exists (printing "waiting" first), then opens FILE
// and prints "holding"; lets it go when STOP exists or SECONDS have passed, and prints
// "released". Ends with status 1 when FILE cannot be opened.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

bool Exists(const std::wstring& file) {
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits until `file` exists or `deadline` has passed; whether it exists.
bool WaitFor(const std::wstring& file, std::chrono::steady_clock::time_point deadline) {
  while (!Exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main() {
  // Wide arguments, so that a Japanese folder name arrives whole.
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || (count != 4 && count != 5)) {
    std::fprintf(stderr, "usage: corvane-hold-file FILE STOP SECONDS [AFTER]\n");
    return 2;
  }
  const std::wstring file = arguments[1];
  const std::wstring stop = arguments[2];
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(_wtoi(arguments[3]));
  if (count == 5) {
    Say("waiting");
    if (!WaitFor(arguments[4], deadline)) {
      std::fprintf(stderr, "corvane-hold-file: the file to wait for never appeared\n");
      return 1;
    }
  }
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "corvane-hold-file: cannot open the file (error %lu)\n",
                 GetLastError());
    return 1;
  }
  Say("holding");
  WaitFor(stop, deadline);
  CloseHandle(held);
  Say("released");
  return 0;
}

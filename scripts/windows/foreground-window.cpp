// Prints the title of the foreground window, the one the user works in, in UTF-8; an
// empty line when there is none. Used by scripts/windows/window-check.sh under Wine.
//
//   corvane-foreground-window
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  std::wstring title(512, L'\0');
  const HWND window = GetForegroundWindow();
  title.resize(window == nullptr ? 0 : GetWindowTextW(window, title.data(), 512));
  std::string utf8(title.size() * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, title.data(), static_cast<int>(title.size()),
                                  utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr));
  std::printf("%s\n", utf8.c_str());
}

#!/usr/bin/env bash
# Cross-builds the Windows edition into build-windows/: corvane.exe (the window) and
# corvane-cli.exe, static, needing only Windows' own DLLs, in src/app and src/cli; the
# installer corvane-setup-VERSION-x64.exe and corvane-VERSION-x64.zip beside them.
# Installs what is missing and builds the third-party libraries once into a cache
# outside the checkout (scripts/windows/libraries.sh; about 25 minutes on two cores the
# first time).
# Targets may be named (default: the programs and their packages); scripts/test-windows.sh
# builds all.
#
#   scripts/build-windows.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
libraries=$(scripts/windows/libraries.sh | tail -1)
cmake -S . -B build-windows -G Ninja -C "$libraries" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -eq 0 ]; then set -- installer; fi
cmake --build build-windows --target "$@"

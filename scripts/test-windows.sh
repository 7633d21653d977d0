#!/usr/bin/env bash
# Cross-builds the Windows edition with its tests (scripts/build-windows.sh) and runs
# them under Wine as a Japanese Windows (code page 932), in a virtual X server:
#  1. the test programs: text, code page, CSV, run, collectors, compare, corvane-cli and
#     the window against fake services on 127.0.0.1, over plain HTTP (see below);
#  2. the same content on both systems: the Linux and the Windows corvane-cli collect
#     every carrier in every format from the Linux sample service into a folder with a
#     Japanese name; their text files must be identical, their workbooks the same cell
#     for cell and their GeoPackages row for row (tests/support/same_content.py);
#  3. a file another program holds open, as a spreadsheet does, is never written over:
#     corvane-cli.exe keeps the new file beside it (scripts/windows/held-file-check.sh);
#  4. the installer: a silent install, the version information and icon of setup.exe and
#     of both installed programs and the uninstall key read back, a run of the installed
#     corvane-cli.exe, a silent uninstall that leaves only the user's own files
#     (scripts/windows/installer-check.sh);
#  5. the window: corvane.exe, started from a folder named 携帯ショップ, shows its window,
#     a second one ends at once with status 1 and brings the window to the front, and
#     closing it writes qmr.ini beside it
#     (scripts/windows/window-check.sh);
#  6. the installer and the uninstaller while Corvane runs: they end with status 2 and
#     change nothing, or ask to close it; once it is closed they work
#     (scripts/windows/installer-running-check.sh);
#  7. the window's layout tests at 150 % and 200 % display scaling.
# Over HTTPS Wine's Schannel is no faithful test of certificate checks (it accepts a
# certificate it has no trust anchor for), so TLS is tested on Linux only; the Windows
# build of the test servers speaks plain HTTP.
#
# The Wine prefix lives in the library cache ($CORVANE_WINDOWS_CACHE/wine), created on
# first use. Options go to ctest (scripts/test-windows.sh -R test_au).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh all
scripts/build.sh >/dev/null  # the Linux corvane-cli and sample service

cache=${CORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-windows}
export WINEPREFIX=$cache/wine WINEDEBUG=-all LANG=ja_JP.UTF-8
# No Mono or Gecko installers: Corvane needs neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
wineserver -w

failed=0
step() { echo "test-windows: $*"; }

step "the test programs under Wine"
xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24' \
  ctest --test-dir build-windows --output-on-failure "$@" || failed=1

step "the Linux and the Windows corvane-cli write the same content"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/携帯ショップ"
mkdir -p "$folder"
# Names that end in characters Shift-JIS lacks or changes, which only the UTF-8 formats
# hold as they were sent.
build/src/sample_server/corvane-sample-server --port 0 --shops-per-prefecture 3 \
  --rare-characters > "$work/address" 2>/dev/null &
sample=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
base=$(head -1 "$work/address")
# Every carrier: each is a folder of src/collectors/ named by its key (--carrier KEY,
# --KEY-url), taken in byte order.
carriers=$(find src/collectors -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | LC_ALL=C sort)
for carrier in $carriers; do
  for format in csv csv-utf8 geojson xlsx gpkg; do
    arguments=(--carrier "$carrier" --prefectures all --pause-ms 0 --quiet "--$carrier-url" "$base"
               --format "$format")
    build/src/cli/corvane-cli "${arguments[@]}" --output "$folder/$carrier-$format-linux" || true
    wine build-windows/src/cli/corvane-cli.exe "${arguments[@]}" \
      --output "$folder/$carrier-$format-東京" 2> "$work/$carrier.err" || true
    linux=$(ls "$folder/$carrier-$format-linux".* 2>/dev/null | head -1)
    windows=$(ls "$folder/$carrier-$format-東京".* 2>/dev/null | head -1)
    if [ -n "$linux" ] && [ -n "$windows" ] && tests/support/same_content.py "$linux" "$windows"; then
      step "  $carrier $format: the same ($(wc -c < "$linux") bytes on Linux)"
    else
      step "  $carrier $format: DIFFERENT"; cat "$work/$carrier.err"; failed=1
    fi
  done
done

step "bad output paths: the same statuses, messages and files as on Linux"
# The same argument to both programs; Wine takes an absolute Unix path as one on its
# drive of the root folder. A path of over 260 characters works on both.
long="$folder/$(printf 'd%.0s' $(seq 150))/$(printf 'e%.0s' $(seq 150))"
mkdir -p "$long"
for output in "$work/no-such-folder/x" "$long/東京"; do
  arguments=(--carrier au --prefectures 13 --pause-ms 0 --quiet --au-url "$base" --output "$output")
  linux_status=0 windows_status=0
  build/src/cli/corvane-cli "${arguments[@]}" 2> "$work/linux.err" || linux_status=$?
  [ -f "$output.csv" ] && mv "$output.csv" "$work/linux.csv"
  wine build-windows/src/cli/corvane-cli.exe "${arguments[@]}" 2> "$work/windows.err" ||
    windows_status=$?
  # Line ends as Windows writes them; the run's time is its own.
  sed -i 's/\r$//' "$work/windows.err"
  sed -i -E 's/, [0-9.]+ s, /, T s, /' "$work/linux.err" "$work/windows.err"
  if [ "$linux_status" = "$windows_status" ] && cmp -s "$work/linux.err" "$work/windows.err" &&
     { [ ! -f "$work/linux.csv" ] || cmp -s "$work/linux.csv" "$output.csv"; }; then
    step "  ${#output} characters, status $linux_status: alike"
  else
    step "  ${#output} characters: Linux $linux_status, Windows $windows_status"
    cat "$work/linux.err" "$work/windows.err"; failed=1
  fi
  rm -f "$work/linux.csv"
done

step "a file another program holds open is never written over"
scripts/windows/held-file-check.sh build-windows/src/cli/corvane-cli.exe \
  build-windows/tests/corvane-hold-file.exe "$base" "$folder" || failed=1

step "the installer installs, works and uninstalls"
build/src/cli/corvane-cli --carrier au --prefectures 13 --pause-ms 0 --quiet --au-url "$base" \
  --output "$work/au-expected" || true
scripts/windows/installer-check.sh build-windows/corvane-setup-*-x64.exe "$base" \
  "$work/au-expected.csv" build-windows/packaging/windows/corvane.ico || failed=1
kill "$sample"

step "the window starts, and a second start ends at once and brings it to the front"
# A Wine session started without this display would keep its own: a fresh one.
wineserver -k 2>/dev/null || true
wineserver -w
xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24' \
  scripts/windows/window-check.sh build-windows/src/app/corvane.exe \
  build-windows/tests/corvane-foreground-window.exe || failed=1

step "the installer and the uninstaller wait while Corvane runs"
wineserver -k 2>/dev/null || true
wineserver -w
xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24' \
  scripts/windows/installer-running-check.sh build-windows/corvane-setup-*-x64.exe \
  build-windows/tests/corvane-hold-file.exe || failed=1

step "the window's layout at 150 % and 200 % display scaling"
# Windows' display scaling is the registry's LogPixels; the test program carries the
# window's manifest, so it is laid out as corvane.exe is. The prefix is set back after.
for dpi in 144 192; do
  wineserver -k 2>/dev/null || true
  wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24' \
    wine build-windows/tests/app/test_app.exe --gtest_filter='Layout*:*TimeLeft*' \
    > "$work/layout-$dpi.txt" 2>&1 && step "  LogPixels $dpi: passed" ||
    { step "  LogPixels $dpi: FAILED"; cat "$work/layout-$dpi.txt"; failed=1; }
done
wineserver -k 2>/dev/null || true
wineserver -w
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wineserver -w

[ "$failed" -eq 0 ] && step "passed" || step "FAILED"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Starts the Windows window program under Wine on the current X display from a folder
# named 携帯ショップ and checks that its window appears, that a second instance ends at
# once with status 1, and that closing the window writes qmr.ini beside the program.
# With CORVANE_SCREENSHOT=FILE.png the window is saved once it is drawn (ImageMagick).
# Run by scripts/test-windows.sh inside xvfb-run, with its Wine environment.
#
#   scripts/windows/window-check.sh CORVANE.EXE
set -euo pipefail
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/携帯ショップ"
mkdir -p "$folder"
cp "$1" "$folder/corvane.exe"
unset CORVANE_SETTINGS_DIR
fail() { echo "window-check: $*" >&2; exit 1; }

wine "$folder/corvane.exe" &
first=$!
window=$(timeout 60 xdotool search --sync --name '^Corvane$' | head -1) ||
  fail "no window named Corvane within 60 s"
sleep 2  # the first paint
if [ -n "${CORVANE_SCREENSHOT:-}" ]; then
  import -window "$window" "$CORVANE_SCREENSHOT"
fi

status=0
timeout 60 wine "$folder/corvane.exe" || status=$?
[ "$status" -eq 1 ] || fail "a second instance ended with status $status, not 1"

# Closing the window as Windows' task manager does: the window's own close.
wine taskkill /im corvane.exe >/dev/null 2>&1
timeout 60 tail --pid="$first" -f /dev/null || fail "the window did not close"
[ -f "$folder/qmr.ini" ] || fail "closing the window wrote no qmr.ini beside the program"
echo "window-check: the window is shown from 携帯ショップ; a second instance ended with" \
  "status 1; closing it wrote qmr.ini beside the program"

#!/usr/bin/env bash
# Starts the Windows window program under Wine on the current X display from a folder
# named 携帯ショップ and checks that its window appears, that a second instance ends at
# once with status 1 and brings the first one's window to the front from behind another
# program's (Wine's Notepad; the foreground is read by corvane-foreground-window.exe),
# and that closing the window writes qmr.ini beside the program.
# With CORVANE_SCREENSHOT=FILE.png the window is saved once it is drawn (ImageMagick).
# Run by scripts/test-windows.sh inside xvfb-run, with its Wine environment.
#
#   scripts/windows/window-check.sh CORVANE.EXE FOREGROUND-WINDOW.EXE
set -euo pipefail
probe=$2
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

# Waits up to 30 s for the title of the foreground window, $title, to pass `test`;
# prints the last title when it never does.
wait_for_foreground() {
  local test=$1 title
  for _ in $(seq 60); do
    title=$(wine "$probe" | tr -d '\r')
    eval "$test" && return 0
    sleep 0.5
  done
  echo "$title"
  return 1
}
wine notepad &
wait_for_foreground '[ -n "$title" ] && [ "$title" != Corvane ]' > "$work/title" ||
  fail "Notepad never came in front of the window: '$(cat "$work/title")'"

status=0
timeout 60 wine "$folder/corvane.exe" || status=$?
[ "$status" -eq 1 ] || fail "a second instance ended with status $status, not 1"
wait_for_foreground '[ "$title" = Corvane ]' > "$work/title" ||
  fail "the second instance left '$(cat "$work/title")' in front of the window"
wine taskkill /im notepad.exe >/dev/null 2>&1

# Closing the window as Windows' task manager does: the window's own close.
wine taskkill /im corvane.exe >/dev/null 2>&1
timeout 60 tail --pid="$first" -f /dev/null || fail "the window did not close"
[ -f "$folder/qmr.ini" ] || fail "closing the window wrote no qmr.ini beside the program"
echo "window-check: the window is shown from 携帯ショップ; a second instance ended with" \
  "status 1 and brought it in front of Notepad; closing it wrote qmr.ini beside the program"

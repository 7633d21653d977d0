#!/usr/bin/env bash
# Starts the Windows window program under Wine on the current X display and checks that
# its window appears and that a second instance ends at once with status 1. With
# CORVANE_SCREENSHOT=FILE.png the screen is saved once the window is drawn (ImageMagick).
# Run by scripts/test-windows.sh inside xvfb-run, with its Wine environment.
#
#   scripts/windows/window-check.sh CORVANE.EXE
set -euo pipefail
program=$1
settings=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$settings"' EXIT
export CORVANE_SETTINGS_DIR=$settings

wine "$program" &
if ! window=$(timeout 60 xdotool search --sync --name '^Corvane$' | head -1); then
  echo "window-check: no window named Corvane within 60 s" >&2
  exit 1
fi
sleep 2  # the first paint
if [ -n "${CORVANE_SCREENSHOT:-}" ]; then
  import -window "$window" "$CORVANE_SCREENSHOT"
fi

status=0
timeout 60 wine "$program" || status=$?
if [ "$status" -ne 1 ]; then
  echo "window-check: a second instance ended with status $status, not 1" >&2
  exit 1
fi
echo "window-check: the window is shown; a second instance ended with status 1"

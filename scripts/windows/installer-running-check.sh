#!/usr/bin/env bash
# The installer and the uninstaller against a Corvane that runs, under Wine on the current
# X display. While Corvane runs, a silent install ends with status 2, and so does a
# silent uninstall, and neither changes an installed file, the Start menu entry or the
# uninstall key; the uninstaller run as Windows' list of programs runs it changes nothing
# either. Three ways of running, each caught by its own sign:
#  - the installed corvane.exe, its window open (and showing Corvane's icon): the
#    instance guard and the program file both;
#  - a copy of corvane.exe in a folder named 携帯ショップ: the instance guard alone;
#  - the installed corvane-cli.exe held by another program (corvane-hold-file.exe), as a
#    program that runs in another user's session holds its file: the file alone.
# Interactive, with the window open, the installer asks to close Corvane: Cancel ends it
# with status 1 and changes nothing; Retry once Corvane is closed goes on and installs.
# With Corvane closed, a silent uninstall removes everything, as
# scripts/windows/installer-check.sh checks in detail.
# Run by scripts/test-windows.sh inside xvfb-run, on a fresh Wine session with its Wine
# environment.
#
#   scripts/windows/installer-running-check.sh SETUP.EXE CORVANE-HOLD-FILE.EXE
set -euo pipefail
setup=$1 hold=$2
resources="$(dirname "$0")/pe-resources.py"
installed="$WINEPREFIX/drive_c/Program Files/Corvane"
installed_windows='C:\Program Files\Corvane'
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
work=$(mktemp -d)
running=
trap '[ -z "$running" ] || kill "$running" 2>/dev/null; wineserver -k 2>/dev/null || true
      rm -rf "$work"' EXIT
unset CORVANE_SETTINGS_DIR
fail() { echo "installer-running-check: $*" >&2; exit 1; }

# Everything an install leaves: the files with their sizes and times, the Start menu
# entry, the uninstall key.
state() {
  find "$installed" "$start_menu" -type f -printf '%p %s %T@\n' 2>/dev/null | sort
  wine reg query "$key" 2>/dev/null | tr -d '\r'
}

# The uninstaller run in place, as a script that wants its exit status runs it: "_?="
# and the folder end the line, unquoted, so it goes through a batch file. (Run without
# it, an NSIS uninstaller starts a copy of itself from the temporary folder and ends at
# once with status 0.)
uninstall_status() {
  printf '@"%s\\uninstall.exe" /S _?=%s\r\n@exit /b %%ERRORLEVEL%%\r\n' \
    "$installed_windows" "$installed_windows" > "$work/uninstall.bat"
  local status=0
  wine cmd /c "$(winepath -w "$work/uninstall.bat")" >/dev/null 2>&1 || status=$?
  echo "$status"
}

# The uninstaller as Windows' list of programs runs it (QuietUninstallString), waiting for
# the copy of itself that it starts.
quiet_uninstall() {
  wine "$installed/uninstall.exe" /S || fail "the uninstaller did not start"
  for _ in $(seq 600); do
    pgrep -f 'nsu[^ ]*\.tmp.Un\.exe' >/dev/null || return 0
    sleep 0.1
  done
  fail "the uninstaller's copy did not end within 60 s"
}

start_window() {
  (cd "$(dirname "$1")" && exec wine "$1") >/dev/null 2>&1 &
  running=$!
  # Searched again and again: a search fails outright when a window it looks at goes
  # away meanwhile, as short-lived windows do while a program starts.
  for _ in $(seq 600); do
    window=$(xdotool search --name '^Corvane$' 2>/dev/null | head -1) && [ -n "$window" ] && return
    sleep 0.1
  done
  fail "no window named Corvane within 60 s"
}

stop_window() {
  wine taskkill /im corvane.exe >/dev/null 2>&1
  timeout 60 tail --pid="$running" -f /dev/null || fail "the window did not close"
  running=
  for _ in $(seq 100); do
    xdotool search --name '^Corvane$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the closed Corvane's window stayed"
}

start_holder() {
  rm -f "$work/stop"
  wine "$hold" "$installed/corvane-cli.exe" "$work/stop" 120 > "$work/holder.out" 2>&1 &
  running=$!
  for _ in $(seq 600); do
    grep -q holding "$work/holder.out" && return
    kill -0 "$running" 2>/dev/null || fail "the holder ended: $(cat "$work/holder.out")"
    sleep 0.1
  done
  fail "the holder never held corvane-cli.exe"
}

stop_holder() {
  touch "$work/stop"
  timeout 60 tail --pid="$running" -f /dev/null || fail "the holder did not let go"
  running=
}

# While Corvane runs: silent installs and uninstalls end with status 2 and change nothing.
check_refused() {
  local how=$1 before status
  before=$(state)
  status=0
  wine "$setup" /S || status=$?
  [ "$status" -eq 2 ] || fail "$how: a silent install ended with status $status, not 2"
  [ "$(state)" = "$before" ] || fail "$how: the install changed what was installed"
  status=$(uninstall_status)
  [ "$status" -eq 2 ] || fail "$how: a silent uninstall ended with status $status, not 2"
  [ "$(state)" = "$before" ] || fail "$how: the uninstall removed or changed something"
  quiet_uninstall
  [ "$(state)" = "$before" ] ||
    fail "$how: the uninstall as Windows runs it removed or changed something"
  echo "installer-running-check: $how: install and uninstall ended with status 2, nothing changed"
}

wine "$setup" /S || fail "the first install failed"
for file in corvane.exe corvane-cli.exe uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer did not put $file in Program Files"
done

start_window "$installed/corvane.exe"
"$resources" window-icon "$window" "$installed/corvane.exe" ||
  fail "the window's title bar does not show Corvane's icon"
check_refused "the installed corvane.exe"
stop_window

mkdir "$work/携帯ショップ"
cp "$installed/corvane.exe" "$work/携帯ショップ/corvane.exe"
start_window "$work/携帯ショップ/corvane.exe"
check_refused "a copy of corvane.exe in 携帯ショップ"
stop_window

start_holder
check_refused "the installed corvane-cli.exe held by another program"
stop_holder

# Interactive: the installer asks. The question is a message box with the installer's
# caption ("Corvane x.y.z セットアップ"), and so is the installer's window after it. Only
# a shown window counts: X refuses the focus to one that has its name but is not mapped
# yet.
installer_window() {
  local other=${1:-} found
  for _ in $(seq 600); do
    found=$(xdotool search --onlyvisible --name '^Corvane [0-9]' 2>/dev/null |
      grep -vx "${other:-none}" | head -1) && [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.1
  done
  fail "no installer window within 60 s"
}
# Presses KEY in WINDOW, trying again for up to 10 s while X refuses the focus (the
# window is still being shown).
press() {  # WINDOW KEY
  for _ in $(seq 100); do
    xdotool windowfocus --sync "$1" key "$2" 2>/dev/null && return
    sleep 0.1
  done
  fail "could not press $2 in the installer's window"
}
start_window "$installed/corvane.exe"
before=$(state)
wine "$setup" >/dev/null 2>&1 &
installer=$!
box=$(installer_window)
press "$box" Escape
status=0
wait "$installer" || status=$?
[ "$status" -eq 1 ] || fail "Cancel ended the installer with status $status, not 1"
[ "$(state)" = "$before" ] || fail "the installer changed what was installed after Cancel"

wine "$setup" >/dev/null 2>&1 &
installer=$!
box=$(installer_window)
stop_window
press "$box" Return
# Retry; then the first page's Install and, once done, Close are the default buttons.
page=$(installer_window "$box")
for _ in $(seq 60); do
  kill -0 "$installer" 2>/dev/null || break
  xdotool windowfocus --sync "$page" key Return 2>/dev/null || true
  sleep 1
done
status=0
wait "$installer" || status=$?
[ "$status" -eq 0 ] || fail "after Retry the installer ended with status $status, not 0"
[ "$(state)" != "$before" ] || fail "after Retry the installer installed nothing"
echo "installer-running-check: interactive: Cancel ended the installer with status 1," \
  "Retry once Corvane was closed installed"

# Closed: the uninstaller removes everything.
wine "$installed/uninstall.exe" /S
wineserver -w
for file in corvane.exe corvane-cli.exe uninstall.exe; do
  [ ! -e "$installed/$file" ] || fail "with Corvane closed the uninstaller left $file"
done
[ ! -e "$start_menu" ] || fail "with Corvane closed the uninstaller left the Start menu entry"
! wine reg query "$key" >/dev/null 2>&1 || fail "with Corvane closed the uninstaller left the key"
rm -rf "$installed"
echo "installer-running-check: with Corvane closed, the uninstaller removed everything"

#!/usr/bin/env bash
# Installs the Windows edition silently into the Wine prefix, as a user would, collects
# au for 東京都 with the installed corvane-cli.exe from the sample service at BASE and
# compares the file with EXPECTED, then uninstalls it: the programs, the uninstaller, the
# Start menu entry and the uninstall key go; a qmr.ini the user kept beside the programs
# stays. Run by scripts/test-windows.sh with its Wine environment.
#
#   scripts/windows/installer-check.sh SETUP.EXE BASE EXPECTED.CSV
set -euo pipefail
setup=$1 base=$2 expected=$3
installed="$WINEPREFIX/drive_c/Program Files/Corvane"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane/Corvane.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installer-check: $*" >&2; exit 1; }

wine "$setup" /S
wineserver -w
for file in corvane.exe corvane-cli.exe uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer did not put $file in Program Files"
done
[ -f "$shortcut" ] || fail "no Start menu entry"
wine reg query "$key" /v DisplayVersion >/dev/null 2>&1 || fail "no uninstall key"

wine "$installed/corvane-cli.exe" --carrier au --prefectures 東京都 --pause-ms 0 --quiet \
  --au-url "$base" --output "$work/au" || fail "the installed corvane-cli.exe failed"
cmp -s "$work/au.csv" "$expected" || fail "the installed corvane-cli.exe wrote other bytes"

printf '[Config]\r\nSelShop=1\r\n' > "$installed/qmr.ini"
wine "$installed/uninstall.exe" /S
wineserver -w
for file in corvane.exe corvane-cli.exe uninstall.exe; do
  [ ! -e "$installed/$file" ] || fail "the uninstaller left $file"
done
[ ! -e "$(dirname "$shortcut")" ] || fail "the uninstaller left the Start menu entry"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the uninstall key"
[ -f "$installed/qmr.ini" ] || fail "the uninstaller removed the user's qmr.ini"
rm -rf "$installed"
echo "installer-check: installed, collected the same bytes, uninstalled; the user's qmr.ini stayed"

#!/usr/bin/env bash
# Installs the Windows edition silently into the Wine prefix, as a user would, and checks
# what Windows shows of it: the version information of setup.exe and of both installed
# programs read back with the project's version, Corvane's icon (ICON.ICO, as the build
# rendered it) in all of them and in the uninstaller, and the uninstall key with its
# publisher, version, icon and size. Then collects au for 東京都 with the installed
# corvane-cli.exe from the sample service at BASE and compares the file with EXPECTED,
# and uninstalls: the programs, the uninstaller, the Start menu entry and the uninstall
# key go; a qmr.ini the user kept beside the programs stays. Run by
# scripts/test-windows.sh with its Wine environment.
#
#   scripts/windows/installer-check.sh SETUP.EXE BASE EXPECTED.CSV ICON.ICO
set -euo pipefail
setup=$1 base=$2 expected=$3 icon=$4
resources="$(dirname "$0")/pe-resources.py"
version=$(sed -n 's/^project(Corvane VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
installed="$WINEPREFIX/drive_c/Program Files/Corvane"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane/Corvane.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installer-check: $*" >&2; exit 1; }

# Nothing left of an earlier check that was cut short, which would pass for this install.
rm -rf "$installed" "$(dirname "$shortcut")"
wine reg delete "$key" /f >/dev/null 2>&1 || true
wineserver -w
status=0
wine "$setup" /S || status=$?
wineserver -w
[ "$status" -eq 0 ] || fail "the installer ended with status $status"
for file in corvane.exe corvane-cli.exe uninstall.exe; do
  [ -f "$installed/$file" ] || fail "the installer did not put $file in Program Files"
done
[ -f "$shortcut" ] || fail "no Start menu entry"

# The uninstall key, read once; a second read tells a key that is missing from a reading
# that failed, and the failure says which.
read_key() { wine reg query "$key" > "$work/key" 2> "$work/key.err"; }
if ! read_key; then
  wineserver -w
  read_key || fail "no uninstall key: $(cat "$work/key" "$work/key.err" | iconv -c -f CP932 | tr -d '\r');" \
    "the registry file holds $(grep -c 'Uninstall\\\\Corvane\]' "$WINEPREFIX/system.reg") such key"
  echo "installer-check: the uninstall key was read on the second try"
fi

# Version information: the fixed part as x.y.z.0 and the strings Explorer shows, the
# same in every language a file has, then each file's own description by language.
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
check_version() {
  local file=$1 language line
  shift
  "$resources" version "$file" > "$work/version" || fail "$(basename "$file"): no version information"
  for line in "FixedFileVersion=$version.0" "FixedProductVersion=$version.0"; do
    grep -qxF "$line" "$work/version" || fail "$(basename "$file"): no $line"
  done
  for language in $(cut -s -d' ' -f1 "$work/version" | sort -u); do
    for line in "ProductName=Corvane" "ProductVersion=$version" "FileVersion=$version" \
                "CompanyName=Corvane project" "LegalCopyright=Copyright (C) Corvane project"; do
      grep -qxF "$language $line" "$work/version" ||
        fail "$(basename "$file"): no $line in $language: $(cat "$work/version")"
    done
  done
  for line in "$@"; do
    grep -qxF "$line" "$work/version" || fail "$(basename "$file"): no $line: $(cat "$work/version")"
  done
}
# The programs are language neutral (they speak the user's language), the installer
# Japanese and English.
check_version "$installed/corvane.exe" "000004b0 FileDescription=Corvane"
check_version "$installed/corvane-cli.exe" "000004b0 FileDescription=Corvane command line"
check_version "$setup" "041103a4 FileDescription=Corvane $version セットアップ" \
  "040904e4 FileDescription=Corvane $version Setup"

# The icon: every size Windows asks for, the same images in every program.
sizes=$("$resources" icons "$icon" | cut -d' ' -f1 | tr '\n' ' ')
[ "$sizes" = "16x16 24x24 32x32 48x48 64x64 256x256 " ] || fail "the icon has the sizes $sizes"
for file in "$installed/corvane.exe" "$installed/corvane-cli.exe" "$installed/uninstall.exe" "$setup"; do
  "$resources" icons "$file" > "$work/icons" 2>&1 || fail "$(basename "$file") has no icon"
  "$resources" icons "$icon" | cmp -s - "$work/icons" ||
    fail "$(basename "$file") shows another icon: $(cat "$work/icons")"
done

# The uninstall key, as Windows' list of programs shows it; the size is what the three
# installed files take, in KB rounded up.
value() { tr -d '\r' < "$work/key" | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
[ "$(value Publisher)" = "Corvane project" ] || fail "the uninstall key's publisher is '$(value Publisher)'"
[ "$(value DisplayVersion)" = "$version" ] || fail "the uninstall key's version is '$(value DisplayVersion)'"
[ "$(value DisplayIcon)" = 'C:\Program Files\Corvane\corvane.exe,0' ] ||
  fail "the uninstall key's icon is '$(value DisplayIcon)'"
bytes=$(cat "$installed/corvane.exe" "$installed/corvane-cli.exe" "$installed/uninstall.exe" | wc -c)
[ "$(value EstimatedSize)" = "$(printf '0x%x' $(( (bytes + 1023) / 1024 )))" ] ||
  fail "the uninstall key's size is $(value EstimatedSize), the files take $bytes bytes"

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
echo "installer-check: installed with version $version and Corvane's icon on setup.exe and both" \
  "programs, collected the same bytes, uninstalled; the user's qmr.ini stayed"

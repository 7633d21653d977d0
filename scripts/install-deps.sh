#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Corvane need; with
# "windows", those of the Windows edition too (scripts/build-windows.sh). Quiet and
# quick when everything is there; refreshes the package lists only when something is
# missing.
#
#   scripts/install-deps.sh [windows]
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  # the compiler cache, which spares a fresh clone's builds what an earlier build compiled
  ccache
  libwxgtk3.2-dev libcurl4-openssl-dev libssl-dev
  # GTK's own headers (src/app/control_drawing.cpp, the window tests) and Xlib's (the
  # window tests read the screen back)
  libgtk-3-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev
  # the workbook and GeoPackage formats
  libxlsxwriter-dev libsqlite3-dev
  xvfb xauth fonts-noto-cjk openssl curl time python3
  # desktop-file-validate, for the Linux launcher's entry (packaging/linux/corvane.desktop)
  desktop-file-utils
  # the readers of the files in the tests: GDAL's ogrinfo (GeoJSON, GeoPackage),
  # LibreOffice Calc and openpyxl (workbooks)
  gdal-bin libreoffice-calc-nogui python3-openpyxl
  # clang with its libFuzzer and sanitizer runtimes, and llvm-symbolizer (scripts/fuzz.sh)
  clang-14 libclang-rt-14-dev llvm-14
  # the Japanese locale's sources (generated below)
  locales
)
if [ "${1:-}" = windows ]; then
  packages+=(
    # the cross compiler, Windows' zlib, Wine to run and test, NSIS for the installer,
    # xdotool and ImageMagick to find and photograph the window
    g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 wine nsis zip
    xz-utils xdotool imagemagick
    # Corvane's icon rendered from its SVG (rsvg-convert) and packed into an .ico
    # (icotool); the programs' resources read back (wrestool) and the window's icon
    # (xprop) in the tests
    librsvg2-bin icoutils x11-utils
    # dpkg-source, which unpacks a Debian source package with its patches, and tclsh,
    # with which SQLite's build joins its sources into one file
    dpkg-dev tcl
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Japanese locale, which a fresh system has not generated: the window tests check
# that GTK's own buttons come out Japanese in it, and Wine runs as a Japanese Windows
# (code page 932, Japanese fonts) only in it.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "Generating the locale ja_JP.UTF-8" >&2
  "${sudo[@]}" localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi

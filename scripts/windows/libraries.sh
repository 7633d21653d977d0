#!/usr/bin/env bash
# Builds the third-party libraries of the Windows edition once, from Debian's own source
# packages, into a cache folder outside the checkout, one folder per library and version:
#
#   $CORVANE_WINDOWS_CACHE (default ~/.cache/corvane-windows)
#     wxmsw-<version>/           wxWidgets for MSW, static (base, core, adv)
#     curl-<version>-schannel/   libcurl over Windows' own TLS and certificate store, static
#     googletest-<version>/      GoogleTest and GoogleMock, static
#     cpp-httplib-<version>/     cpp-httplib as one header (Debian ships it split, with a
#                                Linux library)
#     nlohmann-json-<version>/   nlohmann-json's headers and CMake package, copied from
#                                Debian's package, away from the Linux headers beside them
#     xlsxwriter-<version>/      libxlsxwriter with the minizip it carries, static; zlib is
#                                the MinGW one of Debian's libz-mingw-w64-dev
#     sqlite3-<version>/         SQLite as one static library, with Debian's patches
#
# A library whose folder exists is not built again. The Debian sources are fetched through
# a private sources list, so the system's apt set-up is left as it is. Writes a CMake
# initial cache that points a build at them, and prints its path on its last line:
#
#   cmake -C "$(scripts/windows/libraries.sh | tail -1)" -DCMAKE_TOOLCHAIN_FILE=...
set -euo pipefail
cd "$(dirname "$0")/../.."
project=$PWD
cache=${CORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-windows}
jobs=$(nproc)
mkdir -p "$cache"

# The version a Debian source package has in this release, without its epoch and
# Debian revision (3.2.2+dfsg-2 -> 3.2.2).
upstream_version() {
  apt-cache -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt-src" \
    showsrc "$1" 2>/dev/null | sed -n 's/^Version: \(.*:\)\?\([^-+~]*\).*/\2/p' | head -1
}

apt_source() {
  apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt-src" "$@"
}

# The system's own Debian sources, with the source packages added; their lists are
# fetched again when they are missing (an apt-get update with the system's sources alone
# drops them).
prepare_source_list() {
  mkdir -p "$cache/apt-src"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources \
      > "$cache/apt-src/debian.sources"
  else
    sed -n 's/^deb \(.*\)/deb \1\ndeb-src \1/p' /etc/apt/sources.list > "$cache/apt-src/debian.list"
  fi
  [ -n "$(upstream_version curl)" ] || apt_source update -qq
}

# Unpacks the upstream tarball of a Debian source package into $cache/src/<package>.
fetch_source() {
  local package=$1
  mkdir -p "$cache/src/$package"
  (cd "$cache/src/$package" && apt_source source --download-only "$package" >/dev/null 2>&1)
  local tarball
  tarball=$(ls "$cache/src/$package"/*.orig.tar.* | head -1)
  rm -rf "$cache/src/$package/tree" && mkdir "$cache/src/$package/tree"
  tar -xf "$tarball" -C "$cache/src/$package/tree" --strip-components=1
}

# The same with Debian's own patches applied, as Debian builds it (for SQLite, the fixes
# of its releases); the files of an earlier revision go first. apt-get has checked the
# files against the signed index, so dpkg-source, which has no key to check the
# signature with, does not check them again.
fetch_patched_source() {
  local package=$1
  rm -rf "$cache/src/$package"
  mkdir -p "$cache/src/$package"
  (cd "$cache/src/$package" && apt_source source --download-only "$package" >/dev/null 2>&1)
  rm -rf "$cache/src/$package/tree"
  dpkg-source --no-check -x "$cache/src/$package"/*.dsc "$cache/src/$package/tree" >/dev/null
}

build_wxwidgets() {
  local version=$1 prefix=$cache/wxmsw-$1
  [ -x "$prefix/bin/wx-config" ] && return
  echo "windows-libraries: building wxWidgets $version for MSW" >&2
  fetch_source wxwidgets3.2
  local tree=$cache/src/wxwidgets3.2/tree
  mkdir -p "$tree/build-msw"
  # With precompiled headers: each of its some 480 files includes the same large header
  # first, which then is read once (some 3 minutes on two cores instead of 20).
  (cd "$tree/build-msw" &&
    ../configure --host=x86_64-w64-mingw32 --build=x86_64-linux-gnu --with-msw \
      CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix --enable-pch \
      --disable-shared --enable-unicode --without-libpng --without-libjpeg --without-libtiff \
      --without-expat --without-regex --disable-xrc --disable-webview --disable-mediactrl \
      --without-opengl --disable-html --disable-richtext --disable-stc --disable-aui \
      --disable-ribbon --disable-propgrid --disable-svg --prefix="$prefix.partial" >/dev/null &&
    make -j"$jobs" >/dev/null && make install >/dev/null)
  # wx-config names its prefix, and bin/ links to it by an absolute path: both are
  # pointed at the folder's final place.
  local config
  config=$(basename "$(readlink "$prefix.partial/bin/wx-config")")
  ln -sf "../lib/wx/config/$config" "$prefix.partial/bin/wx-config"
  sed -i "s|$prefix.partial|$prefix|g" "$prefix.partial/lib/wx/config/$config"
  rm -rf "$prefix" "$tree"
  mv "$prefix.partial" "$prefix"
}

build_curl() {
  local version=$1 prefix=$cache/curl-$1-schannel
  [ -f "$prefix/lib/libcurl.a" ] && return
  echo "windows-libraries: building libcurl $version with Schannel" >&2
  fetch_source curl
  local tree=$cache/src/curl/tree
  cmake -S "$tree" -B "$tree/build-mingw" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF \
    -DCURL_DISABLE_LDAP=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_UNICODE=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix.partial" >/dev/null
  cmake --build "$tree/build-mingw" -j"$jobs" >/dev/null
  cmake --install "$tree/build-mingw" >/dev/null
  rm -rf "$prefix"
  mv "$prefix.partial" "$prefix"
}

# GoogleTest's sources come with Debian's libgtest-dev.
build_googletest() {
  local version=$1 prefix=$cache/googletest-$1
  [ -f "$prefix/lib/libgtest.a" ] && return
  echo "windows-libraries: building GoogleTest $version" >&2
  local build=$cache/src/googletest-build
  cmake -S /usr/src/googletest -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix.partial" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  cmake --install "$build" >/dev/null
  rm -rf "$prefix" "$build"
  mv "$prefix.partial" "$prefix"
}

# libxlsxwriter by its own CMake build, with the minizip, tmpfileplus and md5 it carries.
# As upstream builds it for MinGW, it opens the workbook with fopen: the file name, and
# the folder for temporary files, are in the ANSI code page, not UTF-8. Its numbers come
# from printf's "%.16G", all of them through MinGW's C99 printf, which writes them as
# glibc's does on Linux: without LXW_HAS_SNPRINTF some would go through msvcrt's, whose
# exponents have three digits (1E-005).
build_xlsxwriter() {
  local version=$1 prefix=$cache/xlsxwriter-$1
  [ -f "$prefix/lib/libxlsxwriter.a" ] && return
  echo "windows-libraries: building libxlsxwriter $version" >&2
  fetch_source libxlsxwriter
  local tree=$cache/src/libxlsxwriter/tree
  cmake -S "$tree" -B "$tree/build-mingw" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="-D__USE_MINGW_ANSI_STDIO=1 -DLXW_HAS_SNPRINTF" \
    -DCMAKE_INSTALL_PREFIX="$prefix.partial" >/dev/null
  cmake --build "$tree/build-mingw" -j"$jobs" >/dev/null
  cmake --install "$tree/build-mingw" >/dev/null
  sed -i "s|$prefix.partial|$prefix|" "$prefix.partial/lib/pkgconfig/xlsxwriter.pc"
  rm -rf "$prefix" "$tree"
  mv "$prefix.partial" "$prefix"
}

# SQLite from Debian's tree: its own build, run for this machine, joins the sources into
# one file (sqlite3.c, with tclsh and tools of its own), which is compiled for Windows.
# Serialized threading, so that any connection may be used from any thread; no loading
# of extensions from DLLs; R*Tree, which a GeoPackage's spatial index uses, as in
# Debian's Linux library. sqlite3_serialize and sqlite3_deserialize are in by default.
build_sqlite() {
  local version=$1 prefix=$cache/sqlite3-$1
  [ -f "$prefix/lib/libsqlite3.a" ] && return
  echo "windows-libraries: building SQLite $version" >&2
  fetch_patched_source sqlite3
  local tree=$cache/src/sqlite3/tree
  mkdir -p "$tree/build-amalgamation" "$prefix.partial/lib" "$prefix.partial/include"
  (cd "$tree/build-amalgamation" &&
    ../configure --disable-tcl --disable-readline >/dev/null &&
    make -j"$jobs" sqlite3.c >/dev/null &&
    x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
      -DSQLITE_ENABLE_RTREE=1 -c sqlite3.c &&
    x86_64-w64-mingw32-ar rcs "$prefix.partial/lib/libsqlite3.a" sqlite3.o &&
    cp sqlite3.h sqlite3ext.h "$prefix.partial/include/")
  rm -rf "$prefix" "$tree"
  mv "$prefix.partial" "$prefix"
}

# The header-only libraries.
install_httplib() {
  local version=$1 prefix=$cache/cpp-httplib-$1
  [ -f "$prefix/include/httplib.h" ] && return
  fetch_source cpp-httplib
  mkdir -p "$prefix.partial/include"
  cp "$cache/src/cpp-httplib/tree/httplib.h" "$prefix.partial/include/"
  rm -rf "$prefix"
  mv "$prefix.partial" "$prefix"
}

install_nlohmann_json() {
  local version=$1 prefix=$cache/nlohmann-json-$1
  [ -d "$prefix/include/nlohmann" ] && return
  mkdir -p "$prefix.partial/include" "$prefix.partial/share/cmake"
  cp -r /usr/include/nlohmann "$prefix.partial/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix.partial/share/cmake/"
  rm -rf "$prefix"
  mv "$prefix.partial" "$prefix"
}

prepare_source_list
httplib_version=$(upstream_version cpp-httplib)
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | sed 's/-.*//')
curl_version=$(upstream_version curl)
googletest_version=$(dpkg-query -W -f='${Version}' libgtest-dev | sed 's/-.*//')
wxwidgets_version=$(upstream_version wxwidgets3.2)
xlsxwriter_version=$(upstream_version libxlsxwriter)
sqlite_version=$(upstream_version sqlite3)
install_httplib "$httplib_version"
install_nlohmann_json "$json_version"
build_curl "$curl_version"
build_googletest "$googletest_version"
build_wxwidgets "$wxwidgets_version"
build_xlsxwriter "$xlsxwriter_version"
build_sqlite "$sqlite_version"

# The list is forced: a build folder configured before a library was added (or its
# version changed) takes the new list too.
cat > "$cache/windows-libraries.cmake" <<CMAKE
set(CORVANE_WINDOWS_LIBRARIES "$cache/curl-$curl_version-schannel;$cache/googletest-$googletest_version;$cache/nlohmann-json-$json_version;$cache/cpp-httplib-$httplib_version;$cache/wxmsw-$wxwidgets_version;$cache/xlsxwriter-$xlsxwriter_version;$cache/sqlite3-$sqlite_version" CACHE PATH "" FORCE)
set(wxWidgets_CONFIG_EXECUTABLE "$cache/wxmsw-$wxwidgets_version/bin/wx-config" CACHE FILEPATH "")
set(wxWidgets_CONFIG_OPTIONS --static CACHE STRING "")
CMAKE
echo "$cache/windows-libraries.cmake"

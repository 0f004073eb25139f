#!/usr/bin/env bash
# Windows x86-64 cross build on Debian 12 with MinGW-w64: the program, its zip and its installer,
# and their checks under Wine.
#
# Qt for Windows is not packaged in Debian, so Qt and every library the program links are built
# here from Debian's own source packages (apt-get source), once, into a cache outside the source
# tree, each with its sources named relative to the cache (-ffile-prefix-map). Each library has
# a stamp file in the cache: a step whose stamp is present, of this script's form, is skipped.
# Qt SVG and FluidSynth are not among them (Debian's mirror has no tarballs of their source
# packages): the Windows program draws PNG renderings of its SVG pictures and plays its built-in
# ring on Windows' own MIDI synthesiser, and every run says so (FALLBACK lines).
#
#   bash scripts/windows.sh            everything: tools, libraries, the program, the zip, the
#                                      installer, and the checks under Wine (about 20 minutes
#                                      the first time)
#   bash scripts/windows.sh package    the libraries (once), the program, the zip and the
#                                      installer
#   bash scripts/windows.sh test       the program, the zip and the installer, the tests under
#                                      Wine, the zip's program and the installer under Wine
#   bash scripts/windows.sh check      what the test command runs: "test" when the cached Qt is
#                                      there, otherwise nothing (it never builds Qt)
#   bash scripts/windows.sh deps       only install the Debian packages and the deb-src entry
#   bash scripts/windows.sh libs NAME  build the named libraries only (in the given order)
#   bash scripts/windows.sh list       the libraries, their state and build times
#   bash scripts/windows.sh run X.exe  run a cross-built program under Wine (headless unless
#                                      DISPLAY is set), with the cached DLLs on its path
#
# The program builds into build-windows/ of the work tree; the zip is
# build-windows/lanzhou-<version>-windows-x86_64.zip with the licences of everything in it in
# licenses/, the installer build-windows/lanzhou-<version>-windows-x86_64-setup.exe. The checks
# run in a Wine prefix of the build folder's own (build-windows/wine), and their screenshots are
# kept in build-windows/windows-check/.
#
# LANZHOU_WIN_CACHE   cache folder (default ~/.cache/lanzhou-windows)
# LANZHOU_WIN_BUILD   the program's build folder (default build-windows in the work tree)
# LANZHOU_WIN_JOBS    parallel compile jobs (default 6; the machine is shared)
# LANZHOU_WIN_KEEP_BUILD=1  keep each library's build tree after it is installed
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="${LANZHOU_WIN_CACHE:-$HOME/.cache/lanzhou-windows}"
PREFIX="$CACHE/prefix"
SRC="$CACHE/src"
BUILD="$CACHE/build"
LOGS="$CACHE/logs"
STAMPS="$CACHE/stamps"
JOBS="${LANZHOU_WIN_JOBS:-6}"
OUT="${LANZHOU_WIN_BUILD:-$ROOT/build-windows}"
TRIPLE=x86_64-w64-mingw32
# The cross Qt records the toolchain file's path in its own qt.toolchain.cmake, so the libraries
# are built with a copy kept in the cache, which stays valid wherever the work tree goes.
TOOLCHAIN="$CACHE/toolchain/mingw-w64-x86_64.cmake"
QT_VERSION=6.4.2
NICE=(nice -n 19)
# Compilers record where a file was compiled (__FILE__ in assertions and warnings, debug
# information): the libraries name their sources relative to the cache, so that no path of the
# machine that built them reaches the zip.
LIB_MAP="-ffile-prefix-map=$CACHE/="

# Build order; each name has a build_NAME function below.
LIBS=(zlib pcre2 sqlite3 minizip libxlsxwriter icu qtbase qtshadertools qtmultimedia)
# How the cache's libraries are built. A stamp of another form (one written before the
# libraries named their sources relative to the cache and Qt's modules recorded their
# third-party parts) does not count: that library is built again.
STAMP_FORM="form 2:"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export LANZHOU_WIN_PREFIX="$PREFIX"

say() { printf '\n== %s\n' "$*"; }

# --- Debian packages ------------------------------------------------------------------------

HOST_PACKAGES=(
  g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 mingw-w64-tools mingw-w64-x86-64-dev
  wine wine64 xvfb
  cmake ninja-build pkg-config dpkg-dev build-essential python3 perl tcl
  qt6-base-dev qt6-base-dev-tools qt6-shadertools-dev
  # Qt's Chinese translations go into the zip as they are (a .qm file is the same everywhere).
  qt6-translations-l10n
  # The zip and the installer, and the checks of the program under Wine: its window,
  # screenshots, the hot key.
  zip unzip nsis xdotool imagemagick x11-utils util-linux
  # Wine's own fonts (Tahoma and the like), so that Latin text is drawn about as wide as on
  # Windows.
  fonts-wine
  # The tests' offscreen platform reads its fonts from one folder: these CJK fonts.
  fonts-noto-cjk
  # The workbook test's workbooks are made on this side, by openpyxl (tests/finder).
  python3-openpyxl
)

install_deps() {
  local missing=() p
  for p in "${HOST_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  add_deb_src
  if [ ${#missing[@]} -gt 0 ]; then
    say "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # Qt, std::thread and std::mutex need the posix thread model. The compiler names ending in
  # -posix are used explicitly (toolchain file, meson cross file, configure scripts), so the
  # alternatives are set only for tools that call the plain names.
  local t
  for t in gcc g++; do
    if [ -e "/usr/bin/$TRIPLE-$t-posix" ]; then
      $sudo update-alternatives --set "$TRIPLE-$t" "/usr/bin/$TRIPLE-$t-posix" >/dev/null
    fi
  done
  # Debian ships the host Qt tools of this exact version; the cross Qt must match them.
  local host_qt
  host_qt="$(/usr/lib/qt6/bin/qmake -query QT_VERSION)"
  if [ "$host_qt" != "$QT_VERSION" ]; then
    echo "Host Qt is $host_qt, the cross build needs $QT_VERSION" >&2
    exit 1
  fi
}

# deb-src for bookworm, in the deb822 form that Debian 12's own sources use.
add_deb_src() {
  local list=/etc/apt/sources.list.d/lanzhou-src.sources
  if [ ! -f "$list" ]; then
    say "Adding $list"
    $sudo tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
  fi
}

# --- Sources --------------------------------------------------------------------------------

# fetch_source PACKAGE [dpkg-source options]: unpacks Debian's source package (with Debian's
# patches applied) into $SRC/PACKAGE/tree and prints that path. The newest version is tried
# first; when a mirror no longer carries it, the older versions apt knows are tried in turn.
fetch_source() {
  local pkg="$1" dir="$SRC/$1"
  shift
  if [ -f "$dir/.unpacked" ]; then
    echo "$dir/tree"
    return 0
  fi
  mkdir -p "$dir"
  local versions v got=""
  versions="$(apt-cache showsrc "$pkg" | awk '/^Package: /{p=$2} /^Version: /{if (p=="'"$pkg"'") print $2}' |
    sort -u | sort -rV)"
  [ -n "$versions" ] || { echo "No source package $pkg (deb-src missing?)" >&2; return 1; }
  for v in $versions; do
    if (cd "$dir" && apt-get source -qq --download-only "$pkg=$v" >&2 2>>"$LOGS/fetch-$pkg.log"); then
      got="$v"
      break
    fi
    echo "  $pkg $v: not on the mirror, trying an older version" >&2
  done
  [ -n "$got" ] || { echo "Source of $pkg cannot be downloaded (see $LOGS/fetch-$pkg.log)" >&2; return 1; }
  rm -rf "$dir/tree"
  local dsc
  dsc="$(ls "$dir"/"${pkg}"_"${got#*:}".dsc)"
  (cd "$dir" && dpkg-source -q -x "$@" "$dsc" tree >&2 2>>"$LOGS/fetch-$pkg.log")
  echo "$got" >"$dir/.unpacked"
  echo "$dir/tree"
}

# --- Qt SVG and FluidSynth ------------------------------------------------------------------

# The Windows program would draw its SVG pictures with Qt SVG and play its built-in ring with
# FluidSynth, from Debian's qt6-svg and fluidsynth source packages. Debian's mirror answered 404
# for both packages' tarballs while this build was made, so the Windows program is made without
# them: PNG renderings of the SVG pictures and a .ico (resources/windows, the same resource
# names), and the ring on Windows' own MIDI synthesiser through the MCI sequencer (no soundfont
# in the zip). fallbacks says so on every run, and when its source package downloads it still
# says that this build does not use it.
FALLBACKS=(
  "qt6-svg|PNG renderings of the SVG pictures (resources/windows) and a .ico instead of Qt SVG"
  "fluidsynth|the built-in ring on Windows' own MIDI synthesiser (MCI sequencer), no soundfont in the zip"
)

# fallbacks [probe]: with probe, tries to download each source package again (into the cache,
# as fetch_source would) and records the answer; without, reports the last recorded answer, so
# that the test command's check stays off the network.
fallbacks() {
  local entry pkg instead note log
  for entry in "${FALLBACKS[@]}"; do
    pkg="${entry%%|*}" instead="${entry#*|}" note="$STAMPS/$pkg.fallback"
    if [ "${1:-}" = probe ]; then
      log="$LOGS/fetch-$pkg.log"
      mkdir -p "$SRC/$pkg"
      if (cd "$SRC/$pkg" && apt-get source -qq --download-only "$pkg" >"$log" 2>&1); then
        echo "its source package downloads now ($(date -u +%F)), but this build does not use it" >"$note"
      else
        local why
        why="$(sed -n 's|^E: Failed to fetch .*/\([^/ ]*\) *\([0-9][0-9][0-9] .*\) \[IP.*|\1: \2|p' "$log" | tr -s ' ' | head -n 1)"
        echo "its source package cannot be downloaded (${why:-see $log}; checked $(date -u +%F))" >"$note"
      fi
    fi
    if [ -f "$note" ]; then
      echo "FALLBACK for $pkg: $(cat "$note"); the Windows program uses $instead"
    else
      echo "FALLBACK for $pkg: not looked for yet; the Windows program uses $instead"
    fi
  done
}

# --- Steps ----------------------------------------------------------------------------------

# step NAME: runs build_NAME once, with its output in $LOGS/NAME.log and its time in times.tsv.
# built NAME: whether the library is in the cache, built in this script's form.
built() { [ "$(head -c ${#STAMP_FORM} "$STAMPS/$1.done" 2>/dev/null)" = "$STAMP_FORM" ]; }

step() {
  local name="$1" stamp="$STAMPS/$1.done"
  if built "$name"; then
    echo "$name: cached ($(cut -c$((${#STAMP_FORM} + 2))- "$stamp"))"
    return 0
  fi
  say "$name: building (log: $LOGS/$name.log)"
  local start end
  start="$(date +%s)"
  # A fresh bash runs the build, so that set -e holds in it: bash ignores -e in any function
  # called from a condition or an || list, subshells included.
  if ! bash "$ROOT/scripts/windows.sh" _build "$name" >"$LOGS/$name.log" 2>&1; then
    echo "$name: FAILED; last lines of $LOGS/$name.log:" >&2
    tail -n 30 "$LOGS/$name.log" >&2
    return 1
  fi
  end="$(date +%s)"
  # Build trees are large (Qt's is about 2.5 GB); the installed result and the log are kept.
  [ -n "${LANZHOU_WIN_KEEP_BUILD:-}" ] || rm -rf "${BUILD:?}/$name" "${BUILD:?}/$name-host"
  printf '%s\t%s s\t%s\n' "$name" "$((end - start))" "$(date -u +%FT%TZ)" >>"$CACHE/times.tsv"
  echo "$STAMP_FORM $((end - start)) s, built $(date -u +%FT%TZ)" >"$stamp"
  echo "$name: done in $((end - start)) s"
}

cmake_cross() { # cmake_cross NAME SOURCE [cmake options...]: configure, build, install
  local name="$1" src="$2"
  shift 2
  rm -rf "$BUILD/$name"
  CFLAGS="$LIB_MAP" CXXFLAGS="$LIB_MAP" "${NICE[@]}" cmake -S "$src" -B "$BUILD/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DLANZHOU_WIN_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
  "${NICE[@]}" cmake --build "$BUILD/$name" -j "$JOBS"
  cmake --install "$BUILD/$name"
}

autotools_env() {
  export CC="$TRIPLE-gcc-posix" CXX="$TRIPLE-g++-posix" AR="$TRIPLE-ar" RANLIB="$TRIPLE-ranlib"
  export STRIP="$TRIPLE-strip" WINDRES="$TRIPLE-windres" RC="$TRIPLE-windres" DLLTOOL="$TRIPLE-dlltool"
  export NM="$TRIPLE-nm" OBJDUMP="$TRIPLE-objdump"
  export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH=""
  export CPPFLAGS="-I$PREFIX/include $LIB_MAP" LDFLAGS="-L$PREFIX/lib"
}

build_zlib() {
  local src
  src="$(fetch_source zlib)"
  # Debian's tarball drops win32/, whose zlib1.rc only holds the DLL's version record.
  mkdir -p "$src/win32"
  if ! grep -q VERSIONINFO "$src/win32/zlib1.rc" 2>/dev/null; then
    cat >"$src/win32/zlib1.rc" <<'EOF'
#include <winver.h>
#include "zlib.h"
1 VERSIONINFO
FILEVERSION ZLIB_VER_MAJOR, ZLIB_VER_MINOR, ZLIB_VER_REVISION, 0
PRODUCTVERSION ZLIB_VER_MAJOR, ZLIB_VER_MINOR, ZLIB_VER_REVISION, 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "zlib data compression library\0"
      VALUE "FileVersion", ZLIB_VERSION "\0"
    END
  END
END
EOF
  fi
  cmake_cross zlib "$src" -DINSTALL_PKGCONFIG_DIR="$PREFIX/lib/pkgconfig"
  # zlib.pc says -lz; the CMake build names the import library libzlib.dll.a.
  cp "$PREFIX/lib/libzlib.dll.a" "$PREFIX/lib/libz.dll.a"
}

build_pcre2() {
  local src
  src="$(fetch_source pcre2)"
  cmake_cross pcre2 "$src" -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF -DPCRE2_SUPPORT_JIT=ON \
    -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
}

build_sqlite3() {
  local src
  src="$(fetch_source sqlite3)"
  rm -rf "$BUILD/sqlite3" && mkdir -p "$BUILD/sqlite3/host" && cd "$BUILD/sqlite3"
  # The source tree's configure cannot cross-build (it builds its generators with the target
  # compiler and picks the Unix VFS), so its one-file amalgamation is made natively, then
  # compiled as a DLL with the flags of Debian's own package.
  (cd host && "$src/configure" --disable-tcl >/dev/null && "${NICE[@]}" make -j "$JOBS" sqlite3.c sqlite3.h)
  local flags=(-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE=1
    -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB
    -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1
    -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_MATH_FUNCTIONS
    "-DSQLITE_API=__declspec(dllexport)" "$LIB_MAP")
  "${NICE[@]}" "$TRIPLE-gcc-posix" "${flags[@]}" -shared -o libsqlite3-0.dll host/sqlite3.c \
    -Wl,--out-implib,libsqlite3.dll.a
  mkdir -p "$PREFIX/bin" "$PREFIX/lib/pkgconfig" "$PREFIX/include"
  cp libsqlite3-0.dll "$PREFIX/bin/"
  cp libsqlite3.dll.a "$PREFIX/lib/"
  cp host/sqlite3.h "$src/src/sqlite3ext.h" "$PREFIX/include/"
  local version
  version="$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' host/sqlite3.h)"
  cat >"$PREFIX/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

# The workbook import unpacks .xlsx files with minizip; libxlsxwriter writes the export through it.
build_minizip() {
  local src
  src="$(fetch_source minizip)"
  # Debian's patches, the fix of CVE-2023-45853 (headers too long for their fields) among them.
  grep -qx CVE-2023-45853.patch "$src/.pc/applied-patches" ||
    { echo "Debian's patches are not applied in $src" >&2; return 1; }
  rm -rf "$BUILD/minizip" && mkdir -p "$BUILD/minizip" && cd "$BUILD/minizip"
  # The tarball has no configure script (Debian's build runs autoreconf), and its library is
  # only these sources, iowin32.c (Win32 file functions) among them on Windows as its Makefile.am
  # has it, linked against the cache's zlib: compiled here directly. The DLL's name is the one
  # libtool gives it; MinGW's linker exports every function of a DLL that marks none.
  "${NICE[@]}" "$TRIPLE-gcc-posix" -O2 "$LIB_MAP" -I"$PREFIX/include" -shared \
    -o libminizip-1.dll "$src/ioapi.c" "$src/unzip.c" "$src/zip.c" "$src/iowin32.c" \
    -L"$PREFIX/lib" -lz -Wl,--out-implib,libminizip.dll.a
  mkdir -p "$PREFIX/bin" "$PREFIX/lib/pkgconfig" "$PREFIX/include/minizip"
  cp libminizip-1.dll "$PREFIX/bin/"
  cp libminizip.dll.a "$PREFIX/lib/"
  cp "$src"/{crypt.h,ioapi.h,unzip.h,zip.h,iowin32.h} "$PREFIX/include/minizip/"
  local version
  version="$(sed -n 's/^AC_INIT(\[minizip\], *\[\([^]]*\)\].*/\1/p' "$src/configure.ac")"
  [ -n "$version" ] || { echo "no version in $src/configure.ac" >&2; return 1; }
  cat >"$PREFIX/lib/pkgconfig/minizip.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: minizip
Description: Minizip zip file manipulation library
Version: $version
Libs: -L\${libdir} -lminizip
Libs.private: -lz
Cflags: -I\${includedir}/minizip
EOF
}

# Without MD5 it takes no third-party hash code (it would only find pictures added twice).
build_libxlsxwriter() {
  local src
  src="$(fetch_source libxlsxwriter)"
  cmake_cross libxlsxwriter "$src" -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=ON \
    -DMINIZIP_ROOT="$PREFIX" -DUSE_NO_MD5=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
}

build_icu() {
  local src
  src="$(fetch_source icu)"
  # ICU's cross build needs a native build of the same tree for its data tools.
  rm -rf "$BUILD/icu-host" "$BUILD/icu" && mkdir -p "$BUILD/icu-host" "$BUILD/icu"
  (cd "$BUILD/icu-host" && "${NICE[@]}" "$src/source/configure" --disable-tests --disable-samples \
    --disable-extras && "${NICE[@]}" make -j "$JOBS")
  (
    cd "$BUILD/icu"
    autotools_env
    "${NICE[@]}" "$src/source/configure" --host="$TRIPLE" --prefix="$PREFIX" \
      --with-cross-build="$BUILD/icu-host" --enable-shared --disable-static \
      --disable-tests --disable-samples --disable-extras --disable-tools --with-data-packaging=library
    "${NICE[@]}" make -j "$JOBS"
    make install
  )
}

build_qtbase() {
  local src
  src="$(fetch_source qt6-base)"
  rm -rf "$BUILD/qtbase" && mkdir -p "$BUILD/qtbase" && cd "$BUILD/qtbase"
  # Debian's tarball drops src/3rdparty/wintab (so no tablet events) and iaccessible2; Qt's own
  # copies of zlib, libpng, libjpeg, freetype and harfbuzz are kept inside it and used.
  # No D-Bus, OpenGL or Qt SQL: the program uses none of them on Windows.
  CFLAGS="$LIB_MAP" CXXFLAGS="$LIB_MAP" "${NICE[@]}" "$src/configure" -prefix "$PREFIX" -release -shared \
    -xplatform win32-g++ -device-option CROSS_COMPILE="$TRIPLE-" -qt-host-path /usr \
    -nomake examples -nomake tests -no-dbus -no-opengl -no-icu -no-feature-sql \
    -no-feature-tabletevent -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
    -system-pcre -schannel -- \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DLANZHOU_WIN_PREFIX="$PREFIX" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  "${NICE[@]}" cmake --build . --parallel "$JOBS"
  record_parts qtbase "$src"
  cmake --install .
}

# record_parts NAME SOURCE: which of the source tree's third-party parts (its qt_attribution.json
# entries) each DLL of the module took, kept in the cache for the zip's licences; read from the
# build tree, which is removed once the module is installed.
record_parts() {
  python3 "$ROOT/scripts/windows_licenses.py" record "$2" "$BUILD/$1" "$CACHE/licenses/$1.json"
}

qt_module() { # qt_module NAME SOURCE-PACKAGE [cmake options]
  local name="$1" src
  src="$(fetch_source "$2")"
  shift 2
  rm -rf "$BUILD/$name" && mkdir -p "$BUILD/$name" && cd "$BUILD/$name"
  CFLAGS="$LIB_MAP" CXXFLAGS="$LIB_MAP" "${NICE[@]}" "$PREFIX/bin/qt-configure-module" "$src" -- "$@"
  "${NICE[@]}" cmake --build . --parallel "$JOBS"
  record_parts "$name" "$src"
  cmake --install .
}

build_qtshadertools() { qt_module qtshadertools qt6-shadertools; }
build_qtmultimedia() {
  # Windows Media Foundation backend only; no FFmpeg, no Qt Quick. Qt's FindWMF asks for Mf,
  # Mfplat, ... as Windows spells them; MinGW's import libraries are lower case, and Linux
  # file names are not case-blind, so they are named here.
  local lib=/usr/$TRIPLE/lib wmf=() l
  for l in MF MFUUID MFPLAT MFCORE PROPSYS; do
    wmf+=("-DWMF_${l}_LIBRARY=$lib/lib${l,,}.a")
  done
  # Its sources also include headers by their Windows spelling (<Mferror.h>, "QUrl.h") that
  # MinGW and Qt ship in lower case: forwarding headers under that spelling fill the gap.
  local src shims="$BUILD/qtmultimedia-case" h dir
  src="$(fetch_source qt6-multimedia)"
  rm -rf "$shims" && mkdir -p "$shims"
  grep -rhoE '#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' --include='*.cpp' --include='*.h' "$src/src" |
    sed -E 's/.*[<"]([^>"]+)[>"]/\1/' | sort -u | grep '[A-Z]' | while read -r h; do
    [ "$h" = "$(basename "$h")" ] || continue
    [ -n "$(find "$src" -name "$h" -print -quit)" ] && continue
    for dir in "/usr/$TRIPLE/include" "$PREFIX"/include/Qt*; do
      [ -e "$dir/$h" ] && break
      if [ -e "$dir/${h,,}" ]; then
        echo "#include <${h,,}>" >"$shims/$h"
        break
      fi
    done
  done
  qt_module qtmultimedia qt6-multimedia -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF "${wmf[@]}" \
    -DCMAKE_CXX_FLAGS="-I$shims $LIB_MAP"
}

# --- The program ----------------------------------------------------------------------------

# Whether every library the program links has been built into the cache.
libs_ready() {
  local l
  for l in "${LIBS[@]}"; do built "$l" || return 1; done
}

# The program and its tests, built against the cache with warnings as errors.
build_program() {
  say "The program: building in $OUT (log: $OUT/build.log)"
  local start
  start="$(date +%s)"
  mkdir -p "$OUT"
  # Its sources are named relative to the work tree and the build folder, as the libraries' are
  # relative to the cache (the build folder's map comes last: it wins where both match).
  local map="-ffile-prefix-map=$CACHE/= -ffile-prefix-map=$ROOT/= -ffile-prefix-map=$OUT/="
  if ! { cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DLANZHOU_WIN_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DLANZHOU_WERROR=ON \
      -DLANZHOU_TESTS=ON -DLANZHOU_BENCH=OFF -DLANZHOU_SANITIZE=OFF -DCMAKE_CXX_FLAGS="$map" &&
    "${NICE[@]}" cmake --build "$OUT" -j "$JOBS"; } >"$OUT/build.log" 2>&1; then
    echo "The program did not build; last lines of $OUT/build.log:" >&2
    tail -n 30 "$OUT/build.log" >&2
    return 1
  fi
  echo "built in $(($(date +%s) - start)) s"
}

# The folders a DLL the program loads may come from: the cache, then the MinGW runtime.
dll_folders() {
  echo "$PREFIX/bin"
  dirname "$("$TRIPLE-g++-posix" -print-file-name=libstdc++-6.dll)"
  echo "/usr/$TRIPLE/lib"
}

# copy_imports FOLDER: copies into FOLDER every DLL that a program or DLL under it imports and
# that comes from dll_folders, and what those import in turn, as found by the MinGW objdump. A
# DLL found in none of them is Windows' own; the list of those is written to system-dlls.txt,
# and where each one copied came from to dll-origins.tsv (for its licence).
copy_imports() {
  local dest="$1" todo name found dir changed=1
  local -A seen=()
  local system=()
  : >"$OUT/dll-origins.tsv"
  mapfile -t folders < <(dll_folders)
  while [ "$changed" = 1 ]; do
    changed=0
    mapfile -t todo < <(find "$dest" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 |
      xargs -0 -r "$TRIPLE-objdump" -p | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r' | sort -uf)
    for name in "${todo[@]}"; do
      [ -n "${seen[${name,,}]:-}" ] && continue
      seen[${name,,}]=1
      [ -n "$(find "$dest" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
      found=""
      for dir in "${folders[@]}"; do
        found="$(find "$dir" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)"
        [ -n "$found" ] && break
      done
      if [ -n "$found" ]; then
        cp "$found" "$dest/"
        printf '%s\t%s\n' "$(basename "$found")" "$found" >>"$OUT/dll-origins.tsv"
        changed=1
      else
        system+=("$name")
      fi
    done
  done
  printf '%s\n' "${system[@]}" | sort -f >"$OUT/system-dlls.txt"
}

# The plugins Qt loads at run time, which no import table names: the Windows platform and its
# style, the image readers (the .ico, JPEG and GIF), TLS through Windows' own Schannel, and
# Media Foundation for the chime and MP3 rings.
QT_PLUGINS=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll
  imageformats/qjpeg.dll imageformats/qgif.dll tls/qschannelbackend.dll tls/qcertonlybackend.dll
  multimedia/windowsmediaplugin.dll)

zip_name() {
  local version
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/CMakeCache.txt")"
  echo "lanzhou-$version"
}

# The zip: lanzhou.exe with the help page and Qt's Chinese translations as cmake --install lays
# them out, Qt's plugins, every DLL they import, a qt.conf that keeps Qt's lookups in the
# program's folder, and licenses/ with the licence of each of them. No soundfont: without
# FluidSynth the built-in ring plays on Windows' own MIDI synthesiser. Then the installer, made
# from the same files.
package_program() {
  local name stage zip plugin
  name="$(zip_name)"
  zip="$OUT/$name-windows-x86_64.zip"
  stage="$OUT/package/$name"
  say "The zip: $zip"
  rm -rf "$OUT/package" "$zip"
  mkdir -p "$stage"
  cmake --install "$OUT" --prefix "$OUT/package/install" >/dev/null
  cp -r "$OUT/package/install/bin/." "$stage/"
  for plugin in "${QT_PLUGINS[@]}"; do
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$PREFIX/plugins/$plugin" "$stage/$plugin"
  done
  copy_imports "$stage"
  # Where pkg-config finds no minizip or libxlsxwriter, CMake quietly takes the stand-ins that
  # refuse workbooks: the Windows program ships with both, or not at all.
  local imports dll
  imports="$("$TRIPLE-objdump" -p "$stage/lanzhou.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')"
  for dll in libminizip-1.dll libxlsxwriter.dll; do
    if ! grep -qix "$dll" <<<"$imports"; then
      echo "lanzhou.exe was built without $dll and would refuse workbooks (see \"Workbooks:\" in $OUT/build.log)" >&2
      return 1
    fi
  done
  printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$stage/qt.conf"
  find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$TRIPLE-strip" --strip-unneeded {} +
  python3 "$ROOT/scripts/windows_licenses.py" gather "$stage" "$OUT/dll-origins.tsv" "$CACHE" "$ROOT"
  no_build_paths "$stage"
  (cd "$OUT/package" && zip -q -r -9 -X "$zip" "$name")
  echo "$(du -h "$zip" | cut -f1) zipped, $(du -sh "$stage" | cut -f1) unpacked:"
  (cd "$OUT/package" && unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$name/|  |" |
    grep -v -e '^  help/' -e '^  licenses/')
  echo "  help/ ($(find "$stage/help" -type f | wc -l) files)"
  echo "  licenses/ ($(find "$stage/licenses" -type f | wc -l) files, for:" \
    "$(find "$stage/licenses" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | tr '\n' ' '))"
  echo "Windows' own DLLs it imports: $(tr '\n' ' ' <"$OUT/system-dlls.txt")"
  make_installer "$stage"
}

# no_build_paths FOLDER: fails when a file under FOLDER holds a path of this machine where the
# program and its libraries were built (the cache, the work tree, the build folder), in 8-bit or
# UTF-16 text, with / or with \ as Wine writes it.
no_build_paths() {
  python3 - "$1" "$CACHE" "$ROOT" "$OUT" <<'PY'
import pathlib, sys
stage = pathlib.Path(sys.argv[1])
needles = set()
for path in sys.argv[2:]:
    for form in (path, "Z:" + path.replace("/", "\\")):
        needles |= {form.encode(), form.encode("utf-16-le")}
found = [str(f.relative_to(stage)) for f in sorted(stage.rglob("*"))
         if f.is_file() and any(n in f.read_bytes() for n in needles)]
if found:
    sys.exit("FAIL: paths of the build machine (" + ", ".join(sys.argv[2:]) + ") in: " +
             " ".join(found))
print("no path of the build machine in any of its files")
PY
}

installer_name() { echo "$OUT/$(zip_name)-windows-x86_64-setup.exe"; }

# make_installer FOLDER: the installer of the unpacked zip in FOLDER, made with Debian's makensis
# from packaging/windows-installer.nsi and two lists of FOLDER's files: one File line each for
# the installer, one Delete line each for the uninstaller, which so removes only what it
# installed.
make_installer() {
  local stage="$1" gen="$OUT/installer" setup version four
  setup="$(installer_name)"
  version="$(zip_name)"
  version="${version#lanzhou-}"
  say "The installer: $setup"
  rm -rf "$gen" "$setup"
  mkdir -p "$gen"
  if find "$stage" -printf '%P\n' | grep -q '[$"]'; then
    echo "A file name under $stage holds \$ or \", which the installer's script cannot name" >&2
    return 1
  fi
  python3 - "$stage" "$gen" <<'PY'
import pathlib, sys
stage, gen = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
win = lambda p: str(p).replace("/", "\\")
folders = [stage] + sorted(p for p in stage.rglob("*") if p.is_dir())
files = sorted(p for p in stage.rglob("*") if p.is_file())
install, remove = [], []
for folder in folders:
    rel = folder.relative_to(stage)
    install.append(f'SetOutPath "$INSTDIR{"" if rel == pathlib.Path() else chr(92) + win(rel)}"')
    install += [f'File "{f}"' for f in files if f.parent == folder]
remove += [f'Delete "$INSTDIR\\{win(f.relative_to(stage))}"' for f in files]
remove += [f'RMDir "$INSTDIR\\{win(d.relative_to(stage))}"' for d in reversed(folders[1:])]
(gen / "files.nsh").write_text("\n".join(install) + "\n", encoding="utf-8")
(gen / "unfiles.nsh").write_text("\n".join(remove) + "\n", encoding="utf-8")
PY
  # The installed program keeps its database in AppData when this file is beside it
  # (db::kInstalledMarkerFileName). As Notepad reads it: UTF-8 with a byte-order mark, CRLF.
  printf '\xef\xbb\xbf%s\r\n%s\r\n' \
    '澜舟的安装程序放在这里的文件：有它在，澜舟把数据库保存在 %APPDATA%\lanzhou，不放在程序的文件夹中。' \
    '卸载澜舟时删除的是程序的文件，数据库不受影响。' >"$gen/lanzhou.installed"
  # Windows' version records have four numbers.
  four="$version"
  while [ "$(tr -cd . <<<"$four" | wc -c)" -lt 3 ]; do four="$four.0"; done
  if ! makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$four" \
      -DGENERATED="$gen" -DOUTFILE="$setup" -DICON="$ROOT/resources/windows/lanzhou.ico" \
      -DSIZE_KB="$(du -sk "$stage" | cut -f1)" "$ROOT/packaging/windows-installer.nsi" \
      >"$gen/makensis.log" 2>&1; then
    echo "makensis failed; last lines of $gen/makensis.log:" >&2
    tail -n 30 "$gen/makensis.log" >&2
    return 1
  fi
  echo "$(du -h "$setup" | cut -f1), installs $(du -sh "$stage" | cut -f1) for the user who runs it"
}

# --- Wine -----------------------------------------------------------------------------------

# Each build folder has a Wine prefix of its own, $OUT/wine. A Wine server serves one prefix, so
# checks of two work trees at once neither share a server nor end each other's (wineserver -k
# ends the server of its own prefix); two checks of one build folder take turns (wine.lock).
wine_vars() {
  export WINEPREFIX="${WINEPREFIX:-$OUT/wine}" WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
}

# "${AS_USER[@]}" COMMAND...: COMMAND with what an ordinary user may do to files. Root reads and
# writes past every permission; Wine's server, which opens the files for the Windows programs,
# and those programs then run without that power (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH out
# of their capability bounding set), as a Linux test gives it up (tests/support/Unprivileged.h).
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
  AS_USER=(setpriv --inh-caps=-dac_override,-dac_read_search
    --bounding-set=-dac_override,-dac_read_search)
fi

# with_display COMMAND [ARGS]: runs this script's COMMAND in a fresh bash (so that set -e holds
# in it) on a virtual X display of its own, 1280x800. Xvfb picks a free display number itself
# (-displayfd): two checks started at the same moment cannot reach for the same number, as with
# xvfb-run -a, whose second Xvfb then fails.
with_display() {
  local dir pid rc=0
  dir="$(mktemp -d)"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  pid=$!
  if ! within 60 test -s "$dir/display"; then
    kill "$pid" 2>/dev/null || true
    echo "FAIL: Xvfb did not start: $(tail -n 5 "$dir/xvfb.log")" >&2
    rm -rf "$dir"
    return 1
  fi
  if DISPLAY=":$(head -n 1 "$dir/display")" bash "$ROOT/scripts/windows.sh" "$@"; then
    rc=0
  else
    rc=$?
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
  return "$rc"
}

# new_prefix: makes the Wine prefix when there is none yet, and says so when it cannot.
new_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  say "A Wine prefix for $OUT: $WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # wineboot ends with an error on every new prefix (Debian's Wine has no 32-bit part for
  # syswow64): what counts is the registry that the server writes as it ends.
  wineboot --init >"$OUT/wineboot.log" 2>&1 || true
  # The server that made the new prefix lingers for a few seconds; `wineserver -p` after it
  # fails with 2 and no message, which ended the first check on a new machine.
  wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] ||
    fail "wineboot --init made no Wine prefix in $WINEPREFIX (see $OUT/wineboot.log)"
}

# run_wine PROGRAM [ARGS]: runs a cross-built program under Wine with the cache's DLLs, on a
# private virtual X display unless DISPLAY is set. Wine hands a Windows program no environment
# variable whose name starts with QT_ (seen with Debian's Wine 8), but Windows names are
# case-blind, so Qt reads qt_qpa_platform and the like: the QT_ ones asked for are passed on so.
# Qt Test writes to the debugger unless told otherwise; qt_force_stderr_logging sends it to stderr.
run_wine() {
  if [ -z "${DISPLAY:-}" ]; then
    with_display _run_here "$@"
    return
  fi
  wine_vars
  local gcc_dlls
  gcc_dlls="$(dirname "$("$TRIPLE-g++-posix" -print-file-name=libstdc++-6.dll)")"
  local path="Z:${PREFIX//\//\\}\\bin;Z:${gcc_dlls//\//\\};Z:\\usr\\$TRIPLE\\lib"
  export WINEPATH="$path${WINEPATH:+;$WINEPATH}"
  local v
  for v in $(compgen -e | grep '^QT_' || true); do
    export "${v,,}=${!v}"
  done
  export qt_force_stderr_logging=1
  new_prefix
  wine "$@"
}

# The same on the display with_display made for it: Wine's desktop process ends before the
# display does (wineserver -w), without X errors.
run_here() {
  local rc=0
  run_wine "$@" || rc=$?
  wineserver -w
  return "$rc"
}

# --- Checks under Wine -----------------------------------------------------------------------

# The tests, the zip's program and the installer under Wine, on a virtual X display of their
# own, one check of this build folder at a time.
test_program() {
  local lock="$OUT/wine.lock"
  if ! flock -n "$lock" true; then
    echo "Another check of $OUT runs under Wine; this one waits for it to end"
  fi
  # -o: the lock is not handed on to the programs the check starts, which may outlive it.
  flock -o "$lock" bash "$ROOT/scripts/windows.sh" _under_wine "$@"
}

under_wine() { with_display _checks "$@"; }

checks() {
  wine_vars
  # A step that fails says which one and how, whatever it is.
  set -E
  trap 'rc=$?; echo "FAIL under Wine: \"$BASH_COMMAND\" ended with $rc (scripts/windows.sh line $LINENO)" >&2' ERR
  new_prefix
  # The Wine session's time zone, whatever this machine's: each program Wine starts writes the
  # zone of its TZ into the registry, where Windows programs (Qt among them) read it. Tests that
  # need another zone set their own TZ and run alone (tests/CMakeLists.txt, lanzhou_test_zone).
  export TZ=UTC
  # One Wine server for every test program, so that each starts in a moment; the tests see files
  # as an ordinary user does (a read-only file is read-only).
  "${AS_USER[@]}" wineserver -p || fail "wineserver -p ended with $? for $WINEPREFIX (another server of this prefix still running?)"
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # Wine starts its services and its desktop with the first program that needs them, and they
  # keep that program's output open as long as the server runs: the first test's output pipe
  # never closed, and ctest waited for it until the test's time ran out. Started here, they
  # hold nothing of ctest's.
  "${AS_USER[@]}" wine wineboot </dev/null >/dev/null 2>&1 || true
  if [ "${1:-}" != programs-only ]; then
    say "The tests under Wine"
    local start
    start="$(date +%s)"
    # -j4: every test is a Wine process; more of them only make each slower. A test that runs
    # out of time runs once more, and fails only then: under Wine a stray process now and then
    # holds a test's output open after it has ended.
    "${AS_USER[@]}" ctest --test-dir "$OUT" --output-on-failure --no-tests=error -j 4 --repeat after-timeout:2
    echo "tests passed in $(($(date +%s) - start)) s"
  fi
  check_zip
  check_installer
  # Before the display goes.
  wineserver -k 2>/dev/null || true
  wineserver -w
}

# within SECONDS COMMAND...: true once COMMAND succeeds, asked every half second.
within() {
  local i n=$(($1 * 2))
  shift
  for ((i = 0; i < n; i++)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
# shown TEXT: prints the id of a shown window whose title holds TEXT; false when there is none.
shown() {
  local w
  w="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
  [ -n "$w" ] && echo "$w"
}
not_shown() { ! shown "$1" >/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }
# wait_for TEXT [SECONDS]: the id of a shown window whose title holds TEXT, once there is one.
wait_for() { within "${2:-60}" shown "$1"; }
# gone TEXT [SECONDS]: true once no shown window's title holds TEXT.
gone() { within "${2:-10}" not_shown "$1"; }
# ended PID [SECONDS]: true once the process has ended.
ended() { within "${2:-30}" not_running "$1"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# The zip unpacked in a fresh folder and its program started with nothing but the zip and Wine's
# own Windows DLLs on its path: its window comes up, its database is made beside it, the hot key
# (RegisterHotKey) hides and shows it, a second start brings the first forward and ends, the
# session's end ends it; unpacked where it may not write, it keeps its database in AppData.
check_zip() {
  local name zip work dir main tray db appdata box first
  name="$(zip_name)"
  zip="$OUT/$name-windows-x86_64.zip"
  work="$OUT/windows-check"
  say "The zip's program under Wine (screenshots: $work)"
  rm -rf "$work"
  mkdir -p "$work/writable"
  unzip -q "$zip" -d "$work/writable"
  dir="$work/writable/$name"
  unset WINEPATH
  (cd "$dir" && exec wine lanzhou.exe >"$work/lanzhou.log" 2>&1) &
  first=$!
  disown  # Wine ends it with the session: no word from the shell about that

  box="$(wait_for "温馨提示")" || fail "no first-run message from lanzhou.exe (see $work/lanzhou.log)"
  import -window root "$work/first-run.png"
  db="$dir/岚铺数据库.db"
  [ -f "$db" ] || fail "no database beside the program in a folder it may write"
  echo "database made beside the program: ${db#"$OUT/"}"
  xdotool windowfocus "$box"
  xdotool key Return
  main="$(wait_for "澜舟" 30)" || fail "the main window does not come up"
  sleep 1
  import -window root "$work/main-window.png"
  echo "main window up: $(xdotool getwindowname "$main"), $(xdotool getwindowgeometry "$main" | sed -n 's/ *Geometry: //p')"

  # Wine sees keys only while one of its windows has the keyboard (it has no global key grab):
  # the key marked ~ goes to the main window, then to Wine's tray window.
  xdotool windowfocus "$main"
  xdotool key grave
  gone "澜舟" || fail "the hot key ~ did not hide the window"
  tray="$(xdotool search --name "Wine System Tray" | head -n 1)"
  [ -n "$tray" ] || fail "no tray window"
  xdotool windowfocus "$tray"
  xdotool key grave
  main="$(wait_for "澜舟" 10)" || fail "the hot key ~ did not show the window again"
  echo "hot key ~ (RegisterHotKey): hides and shows the window"

  local before
  before="$(date +%s)"
  (cd "$dir" && timeout 30 wine lanzhou.exe >>"$work/lanzhou.log" 2>&1) ||
    fail "a second start did not end by itself"
  [ "$(xdotool search --onlyvisible --name "澜舟" | wc -l)" = 1 ] || fail "two copies run"
  echo "second start: brought the first forward and ended in $(($(date +%s) - before)) s"

  timeout 60 wine wineboot --end-session >/dev/null 2>&1 || true
  ended "$first" || fail "the program outlived the session"
  echo "the session's end ended it"

  # Where it may not write, the database goes to the user's AppData (AS_USER: root would write
  # anywhere).
  appdata="$(winpath_of APPDATA)"
  [ -n "$appdata" ] || fail "no AppData folder"
  rm -rf "$appdata/lanzhou"
  mkdir -p "$work/read-only"
  unzip -q "$zip" -d "$work/read-only"
  dir="$work/read-only/$name"
  chmod -R a-w "$dir"
  wineserver -k 2>/dev/null || true
  wineserver -w
  "${AS_USER[@]}" wineserver -p
  (cd "$dir" && exec "${AS_USER[@]}" wine lanzhou.exe >"$work/lanzhou-read-only.log" 2>&1) &
  first=$!
  disown
  wait_for "温馨提示" >/dev/null || { chmod -R u+w "$dir"; fail "no first-run message from the read-only copy"; }
  import -window root "$work/read-only-first-run.png"
  chmod -R u+w "$dir"
  [ ! -e "$dir/岚铺数据库.db" ] || fail "a database beside a program in a read-only folder"
  [ -f "$appdata/lanzhou/岚铺数据库.db" ] || fail "no database in AppData for the read-only copy"
  echo "read-only folder: database made in ${appdata#"$WINEPREFIX/"}/lanzhou"
  timeout 60 "${AS_USER[@]}" wine wineboot --end-session >/dev/null 2>&1 || true
  ended "$first" || fail "the read-only copy outlived the session"
}

# winpath_of VARIABLE: the Linux path of a folder that Windows names by an environment variable.
winpath_of() {
  winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null
}

# The installer under Wine, as a user with the right to write only their own files would use it:
# a silent install (/S) into %LOCALAPPDATA%\Programs\lanzhou with its Start-menu entry and its
# entry in the list of installed programs; the program started from that entry makes its
# database in AppData, not beside itself, and has its help page beside it; installed again over
# itself (an update), it keeps the choice of starting at login; a silent uninstall removes the
# program, its entries and that choice, and leaves the database.
check_installer() {
  local setup work dir appdata start_menu key run_key box first lnk exe
  setup="$(installer_name)"
  work="$OUT/windows-check"
  key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\lanzhou'
  run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
  say "The installer under Wine: $(basename "$setup")"
  # The read-only check's server lacks the right to write others' files; this one is the user's.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
  appdata="$(winpath_of APPDATA)"
  dir="$(winpath_of LOCALAPPDATA)/Programs/lanzhou"
  [ -n "$appdata" ] && [ "$dir" != /Programs/lanzhou ] || fail "no AppData folders in $WINEPREFIX"
  start_menu="$appdata/Microsoft/Windows/Start Menu/Programs"
  rm -rf "$dir" "$appdata/lanzhou" "$start_menu/澜舟.lnk"
  wine reg delete "$key" /f >/dev/null 2>&1 || true

  local before
  before="$(date +%s)"
  wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the silent install ended with $? (see $work/setup.log)"
  [ -f "$dir/lanzhou.exe" ] && [ -f "$dir/uninstall.exe" ] && [ -f "$dir/lanzhou.installed" ] ||
    fail "the silent install left no program, uninstaller or lanzhou.installed in $dir"
  diff -r -q "$OUT/package/$(zip_name)" "$dir" -x uninstall.exe -x lanzhou.installed >"$work/setup-diff.txt" ||
    fail "the installed files differ from the zip's (see $work/setup-diff.txt)"
  lnk="$start_menu/澜舟.lnk"
  [ -f "$lnk" ] || fail "no Start-menu entry $lnk"
  wine reg query "$key" /v UninstallString >"$work/setup-key.txt" 2>&1 ||
    fail "no entry in the list of installed programs ($key)"
  wine reg query "$key" /v QuietUninstallString >>"$work/setup-key.txt" 2>&1 ||
    fail "the entry in the list of installed programs has no QuietUninstallString"
  echo "silent install: $(du -sh "$dir" | cut -f1) in ${dir#"$WINEPREFIX/"} in $(($(date +%s) - before)) s, Start-menu entry, entry in the installed programs"
  grep -q '%APPDATA%\\lanzhou' "$dir/help/index.html" ||
    fail "the installed help page is not the Windows one ($dir/help/index.html)"
  echo "the Windows help page beside the installed program: help/index.html"

  # Started from its Start-menu entry, as a user starts it.
  (exec wine start /wait "$(winepath -w "$lnk")" >"$work/lanzhou-installed.log" 2>&1) &
  first=$!
  disown
  box="$(wait_for "温馨提示")" || fail "no first-run message from the installed program (see $work/lanzhou-installed.log)"
  import -window root "$work/installed-first-run.png"
  [ ! -e "$dir/岚铺数据库.db" ] || fail "the installed program made its database beside itself"
  [ -f "$appdata/lanzhou/岚铺数据库.db" ] || fail "the installed program made no database in AppData"
  echo "installed program, started from the Start menu: database made in ${appdata#"$WINEPREFIX/"}/lanzhou"
  xdotool windowfocus "$box"
  xdotool key Return
  wait_for "澜舟" 30 >/dev/null || fail "the installed program's main window does not come up"
  import -window root "$work/installed-main-window.png"
  timeout 60 wine wineboot --end-session >/dev/null 2>&1 || true
  ended "$first" || fail "the installed program outlived the session"

  # Starting at login, as the program sets it (the settings page's 开机自动启动), survives an
  # update: the second install runs the first one's uninstaller with /UPGRADE.
  exe="$(winepath -w "$dir/lanzhou.exe")"
  wine reg add "$run_key" /v lanzhou /d "\"$exe\"" /f >/dev/null 2>&1 || fail "cannot set $run_key"
  wine "$setup" /S >>"$work/setup.log" 2>&1 || fail "the silent install over an installed copy ended with $?"
  [ -f "$dir/lanzhou.exe" ] && [ -f "$lnk" ] || fail "the install over an installed copy left no program or Start-menu entry"
  wine reg query "$run_key" /v lanzhou >/dev/null 2>&1 || fail "the install over an installed copy dropped the start at login"
  [ -f "$appdata/lanzhou/岚铺数据库.db" ] || fail "the install over an installed copy lost the database"
  echo "installed again over itself: program, entries, start at login and database kept"

  # The uninstaller copies itself elsewhere and runs from there: wine returns at once.
  before="$(date +%s)"
  wine "$dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the silent uninstall ended with $?"
  within 60 test ! -e "$dir" || fail "the silent uninstall left $dir: $(cd "$dir" && find . | head -n 5 | tr '\n' ' ')"
  [ ! -e "$lnk" ] || fail "the silent uninstall left the Start-menu entry"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the silent uninstall left the entry in the list of installed programs"
  ! wine reg query "$run_key" /v lanzhou >/dev/null 2>&1 || fail "the silent uninstall left the start at login of a program it removed"
  [ -f "$appdata/lanzhou/岚铺数据库.db" ] || fail "the silent uninstall removed the database"
  echo "silent uninstall in $(($(date +%s) - before)) s: program, Start-menu entry, list entry and start at login removed, database kept"
}

# --- Main -----------------------------------------------------------------------------------

list_libs() {
  local l
  for l in "${LIBS[@]}"; do
    if built "$l"; then
      printf '%-14s %s\n' "$l" "$(cut -c$((${#STAMP_FORM} + 2))- "$STAMPS/$l.done")"
    elif [ -f "$STAMPS/$l.done" ]; then
      printf '%-14s built by an earlier form of this script: built again on the next run\n' "$l"
    else
      printf '%-14s not built\n' "$l"
    fi
  done
  if [ -d "$CACHE" ]; then
    du -sh "$PREFIX" "$CACHE" 2>/dev/null || true
  else
    echo "no cache in $CACHE"
  fi
}

# The cache's folders and its copy of the toolchain file, for the commands that build. Only
# those make them: a check that finds no cache, or one that only looks, leaves no empty folders
# behind.
prepare_cache() {
  mkdir -p "$PREFIX" "$SRC" "$BUILD" "$LOGS" "$STAMPS" "$(dirname "$TOOLCHAIN")"
  cmp -s "$ROOT/cmake/mingw-w64-x86_64.cmake" "$TOOLCHAIN" || cp "$ROOT/cmake/mingw-w64-x86_64.cmake" "$TOOLCHAIN"
}

main() {
  local cmd="${1:-all}" l failed=()
  [ $# -gt 0 ] && shift
  case "$cmd" in
    deps) install_deps ;;
    list) list_libs && fallbacks ;;
    run) run_wine "$@" ;;
    _build) "build_$1" ;;
    _under_wine) under_wine "$@" ;;
    _checks) checks "$@" ;;
    _run_here) run_here "$@" ;;
    libs)
      prepare_cache
      # apt-get source needs the deb-src entry and the tools.
      install_deps
      [ $# -gt 0 ] || set -- "${LIBS[@]}"
      for l in "$@"; do step "$l"; done
      ;;
    package | test | all)
      prepare_cache
      [ "$cmd" = all ] && install_deps
      if [ "$cmd" != all ] && ! libs_ready; then install_deps; fi
      for l in "${LIBS[@]}"; do step "$l" || failed+=("$l"); done
      say "Without Qt SVG and FluidSynth"
      fallbacks probe
      if [ ${#failed[@]} -gt 0 ]; then
        list_libs
        echo "Not built: ${failed[*]} (see $LOGS)" >&2
        return 1
      fi
      build_program
      package_program
      [ "$cmd" = package ] || test_program
      ;;
    check)
      if ! libs_ready; then
        if compgen -G "$STAMPS/*.done" >/dev/null; then
          echo "Windows check skipped: the cross-built Qt in $CACHE was built by an earlier form of scripts/windows.sh (bash scripts/windows.sh builds it again)"
        else
          echo "Windows check skipped: no cross-built Qt in $CACHE (bash scripts/windows.sh builds it once)"
        fi
        return 0
      fi
      prepare_cache
      install_deps
      fallbacks
      build_program
      package_program
      test_program
      ;;
    *)
      sed -n '2,/^set -euo/{/^#/p}' "$0"
      return 2
      ;;
  esac
}

# One line, so that bash has read all of it before anything runs: editing this file while a long
# build runs cannot change what the running script does next.
main "$@"; exit $?

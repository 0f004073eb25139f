#!/usr/bin/env bash
# The .deb as a user gets it: built by CPack from the build folder (the binary already built),
# its dependencies, unpacked into a temporary root with dpkg -x, the desktop entry and the
# metainfo checked by the desktop's own validators, lintian without errors, and the unpacked
# program started under Xvfb: its window comes up and its database is made in the user's data
# folder, not beside the program.
# Usage: test_package.sh <build folder> [folder for artifacts]
set -uo pipefail
build=$1
artifacts=${2:-/tmp/lanzhou-package}
mkdir -p "$artifacts"
work=$(mktemp -d)
root=$work/root
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "-- $*"; }
# Polls a command until it succeeds, for up to two minutes: far longer than anything here takes
# on a busy machine (a first start on a fresh account may build the font cache first), so that
# only a hang runs into it.
wait_for() {
  local deadline=$((SECONDS + 120))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

step "cpack builds the .deb"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$artifacts/cpack.log" 2>&1 \
  || { cat "$artifacts/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/lanzhou_*.deb 2>/dev/null | head -1)
[ -f "$deb" ] || fail "no .deb"
cp "$deb" "$artifacts/"
dpkg-deb -I "$deb" >"$artifacts/control.txt" || fail "not a package dpkg can read"
mkdir -p "$root" && dpkg -x "$deb" "$root" || fail "dpkg -x failed"
dpkg-deb -c "$deb" >"$artifacts/contents.txt"

step "the files are where desktops look for them"
for f in usr/bin/lanzhou usr/share/applications/lanzhou.desktop \
         usr/share/icons/hicolor/scalable/apps/lanzhou.svg usr/share/lanzhou/help/index.html \
         usr/share/doc/lanzhou/copyright usr/share/doc/lanzhou/changelog.gz \
         usr/share/man/man1/lanzhou.1.gz; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
[ -x "$root/usr/bin/lanzhou" ] || fail "the program is not executable"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/lanzhou.png
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
[ -f "$metainfo" ] || fail "no metainfo"
grep -q '<launchable type="desktop-id">lanzhou.desktop</launchable>' "$metainfo" \
  || fail "the metainfo does not name the desktop entry"
# Every picture the help page shows ships beside it.
grep -o 'src="[^"]*"' "$root/usr/share/lanzhou/help/index.html" | cut -d'"' -f2 | while read -r img; do
  [ -f "$root/usr/share/lanzhou/help/$img" ] || { echo "FAIL: help picture $img is missing"; exit 1; }
done || exit 1

step "desktop-file-validate and appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/lanzhou.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$metainfo" >"$artifacts/appstream.txt" 2>&1 \
  || { cat "$artifacts/appstream.txt"; fail "metainfo"; }

step "the dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
has_dep() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
# Loaded at run time, so no link shows them.
for p in libqt6svg6 gstreamer1.0-plugins-good timgm6mb-soundfont qt6-translations-l10n; do
  has_dep "$p" || fail "Depends lacks $p: $depends"
done
# Every library the program links against comes from a package it depends on.
for lib in $(readelf -d "$root/usr/bin/lanzhou" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  path=$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')
  [ -n "$path" ] || fail "$lib is not on this system"
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null)
  pkg=${owner%%:*}
  [ -n "$pkg" ] || fail "no package owns $path"
  has_dep "$pkg" || fail "Depends lacks $pkg (for $lib): $depends"
done

step "lintian reports no error"
lintian --fail-on error --display-level ">=pedantic" "$deb" >"$artifacts/lintian.txt" 2>&1
code=$?
sed '/running with root privileges/d' "$artifacts/lintian.txt"
[ $code -eq 0 ] || fail "lintian found errors"

step "the unpacked program starts and keeps its database in the user's data folder"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
db="$XDG_DATA_HOME/lanzhou/岚铺数据库.db"
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$work/display" >"$artifacts/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
openbox >"$artifacts/openbox.log" 2>&1 &
pids+=($!)
# Windows are activated through the window manager.
wait_for bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
# /usr is not the user's to write; root writes through permissions, so give that up too.
chmod -R a-w "$root/usr"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --bounding-set -dac_override,-dac_read_search)
( cd "$work" && exec "${as_user[@]}" "$root/usr/bin/lanzhou" ) >"$artifacts/lanzhou.log" 2>&1 &
app=$!
pids+=($app)
visible() { xdotool search --onlyvisible --name "$1"; }
show_start_failure() {
  import -window root "$artifacts/failure.png"
  kill -0 $app 2>/dev/null || echo "the program has ended; its output:"
  cat "$artifacts/lanzhou.log"
}
wait_for visible "温馨提示" || { show_start_failure; fail "no first-run hint"; }
[ -f "$db" ] || fail "no database in the user's data folder"
[ "$(ls "$root/usr/bin")" = "lanzhou" ] || fail "something was written beside the program: $(ls "$root/usr/bin")"
xdotool windowactivate --sync "$(visible 温馨提示 | head -1)" key Return
wait_for visible "澜舟 3.2" || { show_start_failure; fail "no main window"; }
import -window root "$artifacts/started.png"
kill -TERM $app
wait $app
code=$?
[ $code -eq 0 ] || fail "the program ended with code $code"
echo "package: 1 passed, 0 failed"

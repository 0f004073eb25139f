#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; does nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev libpcre2-dev libicu-dev libxcb1-dev libxcb-keysyms1-dev libgl-dev
  # Excel workbooks: minizip unpacks them for the import, libxlsxwriter writes the export.
  libminizip-dev libxlsxwriter-dev
  libbenchmark-dev
  fonts-noto-cjk
  libfluidsynth-dev timgm6mb-soundfont
  qt6-multimedia-dev libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # The clock sets the system time through timedated over D-Bus, and reads the network time
  # over HTTPS.
  libqt6dbus6 ca-certificates
)
if [ "${1:-}" = "--test" ]; then
  # The desktop test drives the real binary under a virtual X server.
  packages+=(xvfb xauth openbox trayer xdotool xclip x11-utils imagemagick dbus dbus-x11 sqlite3)
  # A sound server with a null sink, its recorder, and sox to measure what it recorded: the
  # alarm ring is heard without speakers.
  packages+=(pulseaudio pulseaudio-utils sox)
  # An MP3 ring file is made from a tone, as a user's MP3 is made.
  packages+=(lame)
  # The clock's desktop test starts the program at a chosen date.
  packages+=(faketime)
  # It reads the clock's texts through the accessibility bus, as a screen reader does.
  packages+=(at-spi2-core python3-pyatspi gir1.2-atspi-2.0)
  # The fuzz target of the finder's cache file is built by clang, with its libFuzzer.
  packages+=(clang libclang-rt-14-dev)
  # The package test builds the .deb (CPack finds the program's binaries with file and their
  # dependencies with dpkg-shlibdeps of dpkg-dev) and checks it as Debian and desktops do.
  packages+=(dpkg-dev file lintian desktop-file-utils appstream)
  # The workbooks the import is tested with are made, and the export read back, by openpyxl.
  packages+=(python3-openpyxl)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# Another installer (a desktop updater, say) may hold the package lock for a while: wait for it.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build g++ clang libclang-rt-14-dev bison flex pkg-config
  # test frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the engine and the window link against
  zlib1g-dev libdeflate-dev libpng-dev libjpeg-dev libtiff-dev libfreetype-dev libfontconfig-dev
  libcairo2-dev libwxgtk3.2-dev libglib2.0-dev libgtk-3-dev
  libzip-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libasound2-dev
  # fonts the system font layer resolves
  fonts-liberation2 fonts-dejavu-core ttf-bitstream-vera
  # independent checkers and fixture makers used by the tests
  xvfb imagemagick sox ffmpeg xmlstarlet qpdf poppler-utils mupdf-tools
  libjpeg-turbo-progs gifsicle python3-fonttools libxml2-utils
  # the benchmarks' instruction counts (scripts/bench.sh)
  valgrind
  # the window: web links open through xdg-open; GUI tests move the pointer with xdotool, run
  # under a window manager and read window properties with xprop
  xdg-utils xdotool openbox x11-utils
  # access control lists and extended attributes that writes must keep
  acl attr
  t1utils ghostscript
  # rasterises the installation's SVG pictures at build time
  librsvg2-bin
  # the converter of presentations to the older format, and checks of presentations and dialogs
  libreoffice-impress python3-olefile xclip
  # a comma-decimal locale, to prove that number text never follows the locale
  locales
  # the window read as a screen reader reads it: a private session bus, the accessibility bus
  # and its Python interface
  dbus-daemon at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Generate the comma-decimal locale the tests switch to.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# A font package unpacked without running its triggers (as in some container images) is missing
# from fontconfig's cache, and the tests ask for its families by name.
if ! fc-list : family | grep -q 'DejaVu Sans'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" fc-cache -f >/dev/null
fi

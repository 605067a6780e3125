#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the
# workstation needs. Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev qt6-translations-l10n qt6-qpa-plugins libgl-dev
  # the database client library (the statement guard reaches its socket)
  libpq-dev
  # video
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  # FTP, spreadsheets, hot keys
  libcurl4-openssl-dev libssl-dev libxlsxwriter-dev libxcb1-dev libxcb-keysyms1-dev
  # TIFF export of reports
  qt6-image-formats-plugins
  # fonts
  fonts-noto-cjk fontconfig libfontconfig-dev
  # input method (the preferred input method of each user)
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6
  # test peers and display
  postgresql postgresql-client python3 python3-pyftpdlib socat xvfb xdotool
  x11-apps x11-utils imagemagick
  # reading printed reports back (pdftoppm)
  poppler-utils
  # a private print server with one queue for the printing test
  cups-daemon cups-client
  # fuzzing the text codecs
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

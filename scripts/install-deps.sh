#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail
PKGS=(
  cmake ninja-build ccache g++ pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev libgl-dev
  qt6-image-formats-plugins qt6-qpa-plugins libqt6opengl6-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  postgresql-15 postgresql-client-15 libpq-dev
  libopencc-dev libopencc-data libxlsxwriter-dev libsodium-dev libgmp-dev
  fonts-noto-cjk fonts-wqy-microhei fonts-arphic-uming unicode-data bzip2 unzip poppler-utils xvfb
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

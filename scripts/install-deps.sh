#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and screenshots need.
# Idempotent: packages already present are skipped, apt is not touched when none is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev
  libgl-dev
  libxlsxwriter-dev libfreexl-dev libzip-dev zipcmp zipmerge ziptool
  python3 python3-openpyxl
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcap2-bin iproute2 util-linux samba nftables
  xvfb xauth trayer openbox imagemagick poppler-utils fonts-wqy-microhei qt6-translations-l10n
  desktop-file-utils
  libxkbcommon-x11-0 libxcb-cursor0 libxcb-icccm4 libxcb-image0 libxcb-keysyms1
  libxcb-randr0 libxcb-render-util0 libxcb-shape0 libxcb-xinerama0 libxcb-xkb1
  ieee-data
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Samba's nmbd is only a test peer inside lab namespaces: keep apt from starting any
# service on the host's own network while installing.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod +x "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
# nmbd is only a test peer inside the lab namespaces; never leave it running on the host.
if command -v systemctl >/dev/null 2>&1; then
  $SUDO systemctl disable --now nmbd smbd samba-ad-dc >/dev/null 2>&1 || true
fi
$SUDO pkill -x nmbd >/dev/null 2>&1 || true
$SUDO pkill -x smbd >/dev/null 2>&1 || true

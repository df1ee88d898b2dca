#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running Zelvarin need; with --test also
# those of the test suite, the screenshots and the package checks (./test.sh passes it); with
# --screenshots also the browser that scripts/screenshots.sh photographs the HTML report in.
# Idempotent: packages already present are skipped, apt is not touched when none is missing.
#
# Services: a service that was on this machine before the script ran is never stopped,
# disabled or killed (the user's Samba may serve files). Services that this run installed
# are disabled so that they do not start at the next boot; apt is kept from starting them now.
set -euo pipefail

with_test=0
with_screenshots=0
for arg in "$@"; do
  case $arg in
    --test) with_test=1 ;;
    --screenshots) with_test=1; with_screenshots=1 ;;
    *) echo "usage: $0 [--test] [--screenshots]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev libqt6opengl6-dev
  libgl-dev
  libxlsxwriter-dev libfreexl-dev libzip-dev zipcmp zipmerge ziptool
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcap2-bin fonts-wqy-microhei qt6-translations-l10n
  libxkbcommon-x11-0 libxcb-cursor0 libxcb-icccm4 libxcb-image0 libxcb-keysyms1
  libxcb-randr0 libxcb-render-util0 libxcb-shape0 libxcb-xinerama0 libxcb-xkb1
  ieee-data libcurl4-openssl-dev qtkeychain-qt6-dev libqt6sql6-psql libpq-dev
)
test_packages=(
  clang clang-format python3 python3-openpyxl
  iproute2 util-linux samba nftables
  xvfb xauth trayer openbox xdotool imagemagick poppler-utils
  desktop-file-utils appstream lintian dpkg-dev fakeroot systemd
  nbtscan arp-scan
  python3-aiosmtpd openssl
  postgresql-common postgresql-15
)
if [ $with_test -eq 1 ]; then packages+=("${test_packages[@]}"); fi
if [ $with_screenshots -eq 1 ]; then packages+=(chromium); fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod +x "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi

all_installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 == "ii" {print $2}' | sort -u; }
before=$(all_installed)
$SUDO apt-get update -q
# The tests start PostgreSQL servers of their own in temporary folders: the server package must
# not create (and start) a cluster of the host's, so postgresql-common is told so before it.
pg_conf=/etc/postgresql-common/createcluster.conf
if printf '%s\n' "${missing[@]}" | grep -qx 'postgresql-[0-9]*'; then
  installed postgresql-common ||
    $SUDO apt-get install -y -q --no-install-recommends postgresql-common
  if ! grep -qE '^[[:space:]]*create_main_cluster[[:space:]]*=[[:space:]]*false' "$pg_conf"; then
    echo 'create_main_cluster = false' | $SUDO tee -a "$pg_conf" >/dev/null
  fi
fi
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
after=$(all_installed)

# Only the packages this run added (dependencies included) have their services disabled.
mapfile -t added < <(comm -13 <(printf '%s\n' "$before") <(printf '%s\n' "$after"))
units=()
for p in "${added[@]}"; do
  [ -n "$p" ] || continue
  while IFS= read -r f; do
    units+=("$(basename "$f")")
  done < <(dpkg -L "$p" 2>/dev/null | grep -E '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket)$' || true)
done
if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null 2>&1; then
  echo "Disabling services installed by this run: ${units[*]}"
  $SUDO systemctl disable "${units[@]}" >/dev/null 2>&1 || true
fi

#!/usr/bin/env bash
# Configures and builds into build/ (or $ZELVARIN_BUILD_DIR), then grants the
# executables CAP_NET_RAW so raw ARP and ICMP work without running as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVARIN_BUILD_DIR:-$here/build}
werror=ON
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVARIN_WERROR=$werror "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
for exe in "$build/bin/zelvarin" "$build/bin/zelvarin-cli"; do
  [ -x "$exe" ] || continue
  if [ "$(id -u)" -eq 0 ]; then
    setcap cap_net_raw+ep "$exe" || echo "note: setcap failed on $exe; ARP and ping fall back to the kernel's services"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo setcap cap_net_raw+ep "$exe" || true
  else
    echo "note: not root, $exe runs without CAP_NET_RAW (ARP uses the neighbour table)"
  fi
done

#!/usr/bin/env bash
# Configures and builds into build/ (or $ZELVARIN_BUILD_DIR), then grants CAP_NET_RAW to the
# raw-socket helper zelvarin-netraw alone, so raw ARP and ICMP work without running as root,
# and makes the helper's ARP lock /run/zelvarin/arp.lock.
# zelvarin and zelvarin-cli carry no capability: Qt programs load plugins named by their
# starter's environment, so a capability on them would be anyone's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVARIN_BUILD_DIR:-$here/build}
werror=ON  # CI and this script: warnings are errors; a plain configure leaves them warnings
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZELVARIN_WERROR=$werror "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

helper="$build/bin/zelvarin-netraw"
programs=("$build/bin/zelvarin" "$build/bin/zelvarin-cli")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "note: not root, $helper gets no CAP_NET_RAW (ARP uses the neighbour table, ping needs ICMP datagram sockets)"
  exit 0
fi
# Builds by earlier versions of this script gave the programs the capability themselves.
for exe in "${programs[@]}"; do
  if [ -e "$exe" ] && [ -n "$(getcap "$exe" 2>/dev/null)" ]; then
    "${as_root[@]}" setcap -r "$exe" || echo "note: could not remove the capability from $exe"
  fi
done
if [ -x "$helper" ]; then
  "${as_root[@]}" setcap cap_net_raw+ep "$helper" ||
    echo "note: setcap failed on $helper; ARP and ping fall back to the kernel's services"
fi
# The helper's host-wide ARP lock, as the package's tmpfiles.d entry makes it at boot: the
# helper only opens it, and without it refuses raw ARP. An existing lock is kept (helpers may
# hold it), only its owner and mode put right.
lock_dir=/run/zelvarin
lock=$lock_dir/arp.lock
if getent group zelvarin >/dev/null; then
  lock_group=zelvarin
else
  lock_group=root
  echo "note: no group zelvarin; only root's group may send raw ARP through $helper (addgroup --system zelvarin, then build again)"
fi
"${as_root[@]}" install -d -o root -g "$lock_group" -m 0750 "$lock_dir"
if ! "${as_root[@]}" test -e "$lock"; then
  "${as_root[@]}" install -o root -g "$lock_group" -m 0640 /dev/null "$lock"
fi
"${as_root[@]}" chown root:"$lock_group" "$lock"
"${as_root[@]}" chmod 0640 "$lock"

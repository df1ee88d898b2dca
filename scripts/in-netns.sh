#!/usr/bin/env bash
# Runs a command in a private network and mount namespace: only loopback, plus
# whatever test hosts the command builds itself. Nothing it sends reaches a real network.
set -euo pipefail
if [ "${ZELVARIN_IN_NETNS:-}" != "1" ]; then
  args=(--net --mount --propagation private)
  if [ "$(id -u)" -ne 0 ]; then args+=(--map-root-user); fi
  exec env ZELVARIN_IN_NETNS=1 unshare "${args[@]}" -- "$0" "$@"
fi
# Inside: keep `ip netns` bookkeeping in this mount namespace only.
mkdir -p /run/netns 2>/dev/null || true
mount -t tmpfs zelvarin-netns /run/netns 2>/dev/null || true
# And a /run/lock of its own: the raw-socket helpers of a test run share their host-wide ARP
# lock with each other only, not with the host's or another run's.
mkdir -p /run/lock 2>/dev/null || true
mount -t tmpfs -o mode=1777 zelvarin-lock /run/lock 2>/dev/null || true
ip link set lo up
exec "$@"

#!/usr/bin/env bash
# Runs a command in a private network and mount namespace: only loopback, plus
# whatever test hosts the command builds itself. Nothing it sends reaches a real network.
set -euo pipefail
if [ "${ZELVARIN_IN_NETNS:-}" != "1" ]; then
  args=(--net --mount --propagation private)
  if [ "$(id -u)" -ne 0 ]; then args+=(--map-root-user); fi
  exec env ZELVARIN_IN_NETNS=1 unshare "${args[@]}" -- "$0" "$@"
fi
# Inside. The raw-socket helpers' host-wide ARP lock in a /run/zelvarin of this run's own,
# made as the package's tmpfiles.d entry makes it: the helpers of a test run share their
# turns with each other only, not with the machine's or another run's.
if ! mkdir -p /run/zelvarin 2>/dev/null; then
  # Not really root, and the machine has no /run/zelvarin: a /run of our own, with the
  # machine's entries bound back into it.
  shopt -s dotglob nullglob
  machine_run=$(mktemp -d /tmp/zelvarin-run.XXXXXX)
  mount --rbind /run "$machine_run"
  mount -t tmpfs -o mode=0755 zelvarin-run /run
  for entry in "$machine_run"/*; do
    name=${entry##*/}
    # mount(8) itself may have made one already (its /run/mount): ours stays.
    if [ -e "/run/$name" ] || [ -L "/run/$name" ]; then
      continue
    elif [ -L "$entry" ]; then
      cp -P "$entry" "/run/$name"
    elif [ -d "$entry" ]; then
      mkdir "/run/$name" && mount --rbind "$entry" "/run/$name"
    else
      touch "/run/$name" && mount --bind "$entry" "/run/$name"
    fi
  done
  umount -l "$machine_run" && rmdir "$machine_run"
  shopt -u dotglob nullglob
  mkdir /run/zelvarin
fi
mount -t tmpfs -o mode=0750 zelvarin-lock /run/zelvarin
# root:zelvarin 0750 and 0640; where the group is missing, or cannot be mapped into an
# unprivileged run, root's group stands in (the tests start their helpers in the folder's
# group, whichever it is).
chgrp zelvarin /run/zelvarin 2>/dev/null || chgrp 0 /run/zelvarin
install -m 0640 -g "$(stat -c %g /run/zelvarin)" /dev/null /run/zelvarin/arp.lock
# And keep `ip netns` bookkeeping in this mount namespace only.
mkdir -p /run/netns 2>/dev/null || true
mount -t tmpfs zelvarin-netns /run/netns 2>/dev/null || true
ip link set lo up
exec "$@"

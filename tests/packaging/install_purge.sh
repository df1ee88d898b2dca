#!/usr/bin/env bash
# Installs the package with dpkg into a throwaway copy of this system and takes it out again as
# an administrator would: enable a sensor, let it leave state, remove (the data and the sensor's
# enabling stay), purge (nothing the package or its sensors made stays; the administrator's own
# sensor settings do). The copy is an overlay on / in a mount namespace of this script's own,
# entered through chroot with stand-ins for a running systemd; it vanishes with the namespace.
#   install_purge.sh DEB      exit 0 passed, 1 failed, 77 no copy of the system can be made here
set -euo pipefail
deb=$1
if [ "${ZELVARIN_PRIVATE_MOUNTS:-}" != 1 ]; then
  exec env ZELVARIN_PRIVATE_MOUNTS=1 unshare --mount --propagation private -- "$0" "$@"
fi
top=$(mktemp -d)
mount -t tmpfs zelvarin-purge "$top"
mkdir "$top/upper" "$top/work" "$top/sys"
sys=$top/sys
if ! mount -t overlay zelvarin-purge -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$sys"; then
  echo "skipped: no overlay on / here"
  exit 77
fi
mount -t proc proc "$sys/proc"
mount --rbind /dev "$sys/dev"
mount -t tmpfs zelvarin-purge "$sys/run"
mount -t tmpfs zelvarin-purge "$sys/tmp"
cp "$deb" "$sys/tmp/zelvarin.deb"
in_copy() { chroot "$sys" env -i PATH=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
# dpkg's own words only when it fails.
dpkg_in_copy() {
  in_copy dpkg "$@" >"$top/dpkg.log" 2>&1 || { cat "$top/dpkg.log"; fail "dpkg $*"; }
}

had_group=$(in_copy getent group zelvarin >/dev/null && echo yes || echo no)
had_user=$(in_copy getent passwd zelvarin-sensor >/dev/null && echo yes || echo no)
# What the package needs is installed here for the build; the test is about its scripts.
dpkg_in_copy --force-depends -i /tmp/zelvarin.deb
in_copy getent passwd zelvarin-sensor >/dev/null || fail "install made no sensor user"

# An administrator's sensor, enabled, after a run left its state.
mkdir -p "$sys/etc/zelvarin/sensors"
cp "$sys/usr/share/doc/zelvarin/examples/sensor.conf" "$sys/etc/zelvarin/sensors/vlan10.conf"
in_copy systemctl enable zelvarin-sensor@vlan10.timer 2>/dev/null
link=$sys/etc/systemd/system/timers.target.wants/zelvarin-sensor@vlan10.timer
[ -L "$link" ] || fail "systemctl enable made no link"
mkdir -p "$sys/var/lib/zelvarin-sensor"
echo state >"$sys/var/lib/zelvarin-sensor/last-run"
# From here on systemd seems to run: what the scripts ask of it is written down instead.
mkdir -p "$sys/run/systemd/system"
for t in systemctl deb-systemd-invoke; do
  printf '#!/bin/sh\necho "%s $*" >>/tmp/systemd-calls\n' "$t" >"$sys/usr/local/sbin/$t"
  chmod +x "$sys/usr/local/sbin/$t"
done

dpkg_in_copy -r zelvarin
[ -e "$sys/var/lib/zelvarin-sensor/last-run" ] || fail "remove took the sensors' data"
[ -L "$link" ] || fail "remove took the sensor's enabling"
[ ! -e "$sys/usr/bin/zelvarin-cli" ] || fail "remove left the program"
grep -qxF "deb-systemd-invoke stop zelvarin-sensor@*.timer zelvarin-sensor@*.service" \
  "$sys/tmp/systemd-calls" || fail "remove did not stop the sensors: $(cat "$sys/tmp/systemd-calls")"

dpkg_in_copy -P zelvarin
[ ! -e "$sys/var/lib/zelvarin-sensor" ] || fail "purge left /var/lib/zelvarin-sensor"
grep -qx "systemctl --system daemon-reload" "$sys/tmp/systemd-calls" ||
  fail "purge did not tell systemd: $(cat "$sys/tmp/systemd-calls")"
[ ! -e "$sys/var/lib/zelvarin" ] || fail "purge left /var/lib/zelvarin"
left=$(find "$sys/etc/systemd" -name 'zelvarin-sensor@*' 2>/dev/null)
[ -z "$left" ] || fail "purge left the sensor's links: ${left//$sys/}"
[ -e "$sys/etc/zelvarin/sensors/vlan10.conf" ] || fail "purge took the administrator's settings"
if [ "$had_user" = no ] && in_copy getent passwd zelvarin-sensor >/dev/null; then
  fail "purge left the sensor user"
fi
if [ "$had_group" = no ] && in_copy getent group zelvarin >/dev/null; then
  fail "purge left the group"
fi
if in_copy dpkg-statoverride --list /usr/lib/zelvarin/zelvarin-netraw >/dev/null; then
  fail "purge left the helper's override"
fi
# shellcheck disable=SC2016 # a dpkg-query format, not the shell's
status=$(in_copy dpkg-query -W -f '${db:Status-Status}' zelvarin 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still knows the package: $status"
[ $fails -eq 0 ]

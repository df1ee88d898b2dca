#!/usr/bin/env bash
# Stages the Debian package from the existing build (no second compile) and checks what it
# holds and what the distribution's checkers say of it: the file list with the programs, the
# helper, desktop entry, icons, metainfo, manuals and licence; the helper's group, mode and
# capability as the maintainer script sets them; install, remove and purge with dpkg in a copy
# of the system; desktop-file-validate, appstreamcli and lintian (no error).
set -euo pipefail
src=$1
build=$2
if [ "$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")" != /usr ]; then
  echo "skipped: $build is not configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/build.sh does)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

deb=$("$src/scripts/package.sh" --no-build "$build" "$work/out")
case $(basename "$deb") in
  zelvarin_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "package name $(basename "$deb")" ;;
esac

# The file list, and nothing owned by anyone but root.
dpkg-deb -c "$deb" >"$work/list"
for f in usr/bin/zelvarin usr/bin/zelvarin-cli usr/lib/zelvarin/zelvarin-netraw \
  usr/share/applications/org.zelvarin.Zelvarin.desktop \
  usr/share/metainfo/org.zelvarin.Zelvarin.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/zelvarin.svg \
  usr/share/icons/hicolor/16x16/apps/zelvarin.png usr/share/icons/hicolor/48x48/apps/zelvarin.png \
  usr/share/icons/hicolor/256x256/apps/zelvarin.png \
  usr/share/man/man1/zelvarin.1.gz usr/share/man/man1/zelvarin-cli.1.gz \
  usr/share/doc/zelvarin/copyright usr/share/doc/zelvarin/changelog.gz \
  lib/systemd/system/zelvarin-sensor@.service lib/systemd/system/zelvarin-sensor@.timer \
  usr/share/doc/zelvarin/examples/sensor.conf usr/share/zelvarin/postgresql-roles.sql \
  usr/lib/tmpfiles.d/zelvarin.conf; do
  grep -q " \./$f\$" "$work/list" || fail "missing $f"
done
if grep -v ' root/root ' "$work/list" | grep -q .; then fail "a file not owned by root"; fi

# Dependencies: computed ones plus those no linker sees.
dpkg-deb -f "$deb" Depends Recommends >"$work/deps"
for d in 'libqt6core6' 'libqt6sql6-sqlite' 'qt6-qpa-plugins' 'libcap2-bin' \
  'fonts-wqy-microhei | fonts-noto-cjk' 'Recommends: qt6-translations-l10n, ieee-data'; do
  grep -qF "$d" "$work/deps" || fail "dependency $d missing: $(cat "$work/deps")"
done

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
root=$work/root
# The programs start the helper from its compiled-in path (a UTF-16 literal).
for p in zelvarin zelvarin-cli; do
  # grep reads to the end: one that quit at the first match would end strings with SIGPIPE,
  # and pipefail would take that for a missing path.
  strings -a -el "$root/usr/bin/$p" | grep -x /usr/lib/zelvarin/zelvarin-netraw >/dev/null ||
    fail "$p lacks the helper path"
done

# The maintainer script, with stand-ins for the system's tools, on a system that has the
# group already: root:zelvarin 0750 through dpkg-statoverride, then the capability.
mkdir "$work/bin"
for t in getent addgroup adduser dpkg-statoverride setcap systemd-tmpfiles; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n[ "%s" != dpkg-statoverride ] || [ "$1" != --list ] && exit 0\nexit 1\n' \
    "$t" "$work/calls" "$t" >"$work/bin/$t"
  chmod +x "$work/bin/$t"
done
PATH="$work/bin:$PATH" sh "$work/control/postinst" configure
grep -qx 'dpkg-statoverride --update --add root zelvarin 0750 /usr/lib/zelvarin/zelvarin-netraw' \
  "$work/calls" || fail "postinst sets no group and mode: $(cat "$work/calls")"
grep -qx 'setcap cap_net_raw+ep /usr/lib/zelvarin/zelvarin-netraw' "$work/calls" ||
  fail "postinst sets no capability"
if grep -q '^addgroup' "$work/calls"; then fail "postinst made a group that was there"; fi
grep -qx 'systemd-tmpfiles --create zelvarin.conf' "$work/calls" ||
  fail "postinst makes no ARP lock: $(cat "$work/calls")"

# The ARP lock as systemd-tmpfiles makes it from the package's entry, in a root of its own
# whose group zelvarin is ours (mapped even in an unprivileged run).
tmpfiles_root=$work/tmpfiles
mkdir -p "$tmpfiles_root/etc"
echo "root:x:0:0:root:/root:/bin/sh" >"$tmpfiles_root/etc/passwd"
printf 'root:x:0:\nzelvarin:x:%s:\n' "$(id -g)" >"$tmpfiles_root/etc/group"
systemd-tmpfiles --root="$tmpfiles_root" --create "$root/usr/lib/tmpfiles.d/zelvarin.conf" ||
  fail "systemd-tmpfiles refuses zelvarin.conf"
for made in "directory 750 0:$(id -g) /run/zelvarin" "regular empty file 640 0:$(id -g) /run/zelvarin/arp.lock"; do
  path=${made##* }
  [ "$(stat -c '%F %a %u:%g' "$tmpfiles_root$path" 2>&1) $path" = "$made" ] ||
    fail "tmpfiles made $(stat -c '%F %a %u:%g' "$tmpfiles_root$path" 2>&1), not $made"
done
# Removing: our override goes (dpkg lists it as "root zelvarin 750 PATH").
printf '#!/bin/sh\necho "dpkg-statoverride $*" >>"%s"\n[ "$1" != --list ] || echo "root zelvarin 750 $2"\n' \
  "$work/calls" >"$work/bin/dpkg-statoverride"
: >"$work/calls"
PATH="$work/bin:$PATH" sh "$work/control/postrm" remove
grep -qx 'dpkg-statoverride --remove /usr/lib/zelvarin/zelvarin-netraw' "$work/calls" ||
  fail "postrm leaves the override: $(cat "$work/calls")"
grep -q 'delgroup' "$work/control/postrm" || fail "postrm removes no group"

# Installed for real into a throwaway copy of this system: a sensor enabled, then removed (its
# data and enabling stay) and purged (nothing of the package or its sensors stays).
rc=0
"$src/tests/packaging/install_purge.sh" "$deb" >"$work/lifecycle" 2>&1 || rc=$?
case $rc in
  0) echo "install, remove and purge: as they should" ;;
  77) echo "install, remove and purge not tried: $(cat "$work/lifecycle")" ;;
  *) sed 's/^/  /' "$work/lifecycle"; fail "install, remove or purge" ;;
esac

# The sensor's unit: hardened, but with nothing that implies NoNewPrivileges=, under which the
# kernel would ignore the helper's file capability.
unit=$root/lib/systemd/system/zelvarin-sensor@.service
for option in NoNewPrivileges SystemCallFilter SystemCallArchitectures RestrictAddressFamilies \
  RestrictNamespaces PrivateDevices ProtectKernelTunables ProtectKernelModules ProtectKernelLogs \
  ProtectClock MemoryDenyWriteExecute RestrictRealtime RestrictSUIDSGID LockPersonality DynamicUser; do
  if grep -q "^$option=" "$unit"; then fail "the sensor unit sets $option="; fi
done
for option in User=zelvarin-sensor Group=zelvarin ProtectSystem=strict PGPASSFILE= SuccessExitStatus=1; do
  grep -q "$option" "$unit" || fail "the sensor unit lacks $option"
done

desktop-file-validate "$root/usr/share/applications/org.zelvarin.Zelvarin.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zelvarin.Zelvarin.metainfo.xml" ||
  fail "appstreamcli validate"
for page in zelvarin zelvarin-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
echo "lintian says:"
sed 's/^/  /' "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors"; fi
# Every file the package installs has its checksum, the units under /lib included.
if grep -q 'file-missing-in-md5sums' "$work/lintian"; then fail "md5sums misses files"; fi

echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
[ $fails -eq 0 ]

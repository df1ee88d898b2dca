#!/usr/bin/env bash
# Builds the Debian package zelvarin_<version>_<arch>.deb with dpkg-deb (no debhelper, so no
# test step runs outside a network namespace):
#   scripts/package.sh                   builds what is missing (Release, prefix /usr), then
#                                        the package, into dist/
#   scripts/package.sh --no-build BUILD OUTDIR
#                                        stages from an existing build only (the tests do this)
# The staging is `cmake --install` into a folder, then the maintainer scripts, the licence
# and changelog, md5sums, and dependencies computed from the binaries by dpkg-shlibdeps.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVARIN_BUILD_DIR:-$here/build}
out=$here/dist
if [ "${1:-}" = --no-build ]; then
  [ $# -eq 3 ] || { echo "usage: $0 [--no-build BUILD OUTDIR]" >&2; exit 2; }
  build=$(cd "$2" && pwd)
  mkdir -p "$3"
  out=$(cd "$3" && pwd)
else
  [ $# -eq 0 ] || { echo "usage: $0 [--no-build BUILD OUTDIR]" >&2; exit 2; }
  "$here/scripts/install-deps.sh"
  if ! command -v dpkg-shlibdeps >/dev/null; then
    echo "dpkg-shlibdeps is missing: scripts/install-deps.sh --test installs dpkg-dev" >&2
    exit 2
  fi
  # Only what the package holds; the test programs are not built here.
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" --target zelvarin zelvarin-cli zelvarin-netraw zelvarin_icons
  mkdir -p "$out"
fi

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ "$prefix" != /usr ]; then
  echo "$build was configured for $prefix; the package needs -DCMAKE_INSTALL_PREFIX=/usr" >&2
  exit 2
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
umask 022
DESTDIR=$root cmake --install "$build" --strip >/dev/null

doc=$root/usr/share/doc/zelvarin
mkdir -p "$doc"
install -m 0644 "$here/packaging/debian/copyright" "$doc/copyright"
sed "s/@VERSION@/$version/" "$here/packaging/debian/changelog.in" | gzip -9n >"$doc/changelog.gz"
for page in "$root"/usr/share/man/man1/*.1; do gzip -9n "$page"; done

mkdir -p "$root/DEBIAN"
install -m 0755 "$here/packaging/debian/postinst" "$here/packaging/debian/prerm" \
  "$here/packaging/debian/postrm" "$root/DEBIAN/"
# dpkg-shlibdeps reads a source package's control file: give it a minimal one.
mkdir -p "$work/src/debian"
printf 'Source: zelvarin\n\nPackage: zelvarin\nArchitecture: any\n' >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O \
  "$root/usr/bin/zelvarin" "$root/usr/bin/zelvarin-cli" "$root/usr/lib/zelvarin/zelvarin-netraw" |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$size/" \
  -e "s/@SHLIBS@/$shlibs/" "$here/packaging/debian/control.in" >"$root/DEBIAN/control"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/zelvarin_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"

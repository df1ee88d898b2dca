#!/usr/bin/env bash
# register_bench on SQLite and on a PostgreSQL server of its own over loopback, side by side.
# Runs itself inside scripts/in-netns.sh; the server runs as nobody when started as root.
#   bench/register_bench.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
if [ "${ZELVARIN_IN_NETNS:-}" != 1 ]; then exec "$here/scripts/in-netns.sh" "$0" "$@"; fi
bench=$build/bench/register_bench
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
work=$(mktemp -d)
# PostgreSQL refuses root: nobody for a real root, an ordinary user of a nested user namespace
# where in-netns.sh only mapped the tester to root.
as=()
if [ "$(awk 'NR == 1 {print $2}' /proc/self/uid_map)" != 0 ]; then
  as=(unshare --map-user=1000 --map-group=1000 --)
elif [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  as=(runuser -u nobody --)
fi
trap '"${as[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate -w -t 20 stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"${as[@]}" "$bin/initdb" -D "$work/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
"${as[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -p 25432 -k $work -c max_connections=100" start >/dev/null
"$bin/psql" -h 127.0.0.1 -p 25432 -U postgres -qc 'CREATE DATABASE bench' postgres
echo "== SQLite"
"$bench" "$work/ipmac.mdb"
echo "== PostgreSQL 127.0.0.1"
"$bench" postgresql://postgres@127.0.0.1:25432/bench

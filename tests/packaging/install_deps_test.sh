#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for apt, dpkg and systemd: a Samba that was there
# before is never stopped, disabled or killed; services that the run installed are disabled
# (never stopped); the plain run installs no test package.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/bin
mkdir -p "$stubs"
log=$work/log
state=$work/installed

export PATH="$stubs:$PATH"
stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$stubs/$1"; chmod +x "$stubs/$1"; }
# Not root: every privileged step goes through sudo, which only records what it was asked.
stub id 'echo 1000'
stub sudo 'echo "sudo $*" >>"'"$log"'"
if [ "$1" = apt-get ] && [ "$2" = install ]; then
  shift 2; for a in "$@"; do case $a in -*) ;; *) echo "$a" >>"'"$state"'";; esac; done
  [[ " $* " == *" samba "* ]] && echo samba-common-bin >>"'"$state"'"
fi
[ "$1" = tee ] && cat >/dev/null
exit 0'
stub dpkg-query 'if [ "$#" -eq 2 ]; then printf "ii  %s\n" $(cat "'"$state"'"); exit 0; fi
grep -qx "$3" "'"$state"'" && echo "install ok installed" || exit 1'
stub dpkg 'case $2 in
  samba) printf "/usr/sbin/smbd\n/lib/systemd/system/smbd.service\n/lib/systemd/system/nmbd.service\n";;
  samba-common-bin) printf "/lib/systemd/system/samba-ad-dc.service\n";;
  nftables) printf "/lib/systemd/system/nftables.service\n/lib/systemd/system/nftables.d/x.conf\n";;
esac'
for c in systemctl pkill killall kill service; do stub "$c" "echo \"$c \$*\" >>\"$log\""; done

fails=0
check() { if ! eval "$2"; then echo "FAIL: $1"; sed 's/^/  | /' "$log"; fails=$((fails + 1)); fi; }

# 1. Samba, nftables and all build packages already there, only a test tool missing.
: >"$log"
: >"$state"
printf '%s\n' samba nftables >>"$state"
# Everything but lintian: list every package the script names as installed.
grep -oE '^\s+[a-z0-9][a-z0-9.+ -]*$' "$script" | tr ' ' '\n' | grep -v '^$' | grep -vx lintian >>"$state"
bash "$script" --test >/dev/null 2>&1 </dev/null
check "installs the missing test tool" 'grep -q "apt-get install .* lintian" "$log"'
check "never stops, disables or kills a service that was there" \
  '! grep -Eq "pkill|killall|kill |service |stop|--now|disable" "$log"'

# 2. A clean machine, plain run: installs no test package and touches no service.
: >"$log"; : >"$state"
bash "$script" >/dev/null 2>&1 </dev/null
check "plain run installs build packages" 'grep -q "apt-get install .* qt6-base-dev" "$log"'
check "plain run installs no test package" '! grep -Eq "apt-get install .*( samba| nftables| lintian| xvfb)( |$)" "$log"'
check "plain run touches no service" '! grep -Eq "systemctl|pkill|killall" "$log"'

# 3. A clean machine, test run: Samba and its dependency arrive, their services are disabled
#    (not stopped) so they do not start at the next boot.
: >"$log"; : >"$state"
bash "$script" --test >/dev/null 2>&1 </dev/null
check "test run disables exactly the new services" \
  'grep -qx "sudo systemctl disable nftables.service smbd.service nmbd.service samba-ad-dc.service" "$log"'
check "test run stops and kills nothing" '! grep -Eq "pkill|killall|stop|--now" "$log"'

[ $fails -eq 0 ] && echo "install-deps: all checks passed"
exit $((fails > 0))

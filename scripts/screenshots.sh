#!/usr/bin/env bash
# Takes the README's pictures from the real program: a lab of NetBIOS hosts in network
# namespaces, a filing database made from a scan of it by zelvarin-cli, then the window under
# Xvfb and openbox, driven by xdotool, scanning and comparing after two hosts changed; the
# findings report is photographed in Chromium (scripts/install-deps.sh --screenshots).
#   scripts/screenshots.sh [BUILD]    (default build/; writes docs/*.png)
# Everything runs inside a private network namespace (scripts/in-netns.sh): the scan reaches
# the lab's hosts only. The clicks assume the 1280x800 screen and openbox's placement.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
if [ "${ZELVARIN_IN_NETNS:-}" != 1 ]; then exec "$here/scripts/in-netns.sh" "$0" "$build"; fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for ns in $(ip netns list | awk '/^zshot/ {print $1}'); do ip netns del "$ns"; done
  ip link del zshotbr 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
responder=$build/tests/netlab/nbstat_responder

# The lab: 10.77.0.1 on a bridge, hosts .10 to .13 each in a namespace of its own.
ip link add zshotbr type bridge
ip addr add 10.77.0.1/24 dev zshotbr
ip link set zshotbr up
host() {  # host N NAME MAC
  ip netns add "zshot$1"
  ip link add "zs$1" type veth peer name eth0 netns "zshot$1"
  ip link set "zs$1" master zshotbr up
  ip -n "zshot$1" link set eth0 address "$3"
  ip -n "zshot$1" addr add "10.77.0.$1/24" dev eth0
  ip -n "zshot$1" link set eth0 up
  ip -n "zshot$1" link set lo up
  ip netns exec "zshot$1" timeout 120 "$responder" --name "$2,00" --name "WORKGROUP,00,group" \
    --unit-id "$(echo "$3" | tr -d :)" >/dev/null &
  pids+=($!)
}
host 10 FINANCE-PC 02:77:00:00:00:0a
host 11 RECEPTION 02:77:00:00:00:0b
host 12 LAB-SERVER 02:77:00:00:00:0c
sleep 1

# The filing database: everything the first scan found, beside a copy of the programs.
app=$work/app
mkdir -p "$app"
cp "$build"/bin/zelvarin "$build"/bin/zelvarin-cli "$build"/bin/zelvarin-netraw "$app/"
timeout 60 "$app/zelvarin-cli" scan 10.77.0 1 20 --output "$work/first.ipm" >/dev/null 2>&1
timeout 60 "$app/zelvarin-cli" import-scan --scan "$work/first.ipm" --db "$app/ipmac.mdb" >/dev/null

# Then a stranger arrives and a filed IP changes hands.
host 13 GUEST-LAPTOP 02:77:00:00:00:0d
ip -n zshot12 link set eth0 address 02:77:00:00:00:99

export DISPLAY=:93 HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
# Two further ranges for the monitor, for the picture of 监控范围 (no timed run comes meanwhile).
mkdir -p "$HOME/.config/Zelvarin"
printf '[monitor]\nextraRanges=10.77.1 1 254 arp, 10.77.2 100 199 netbios\n' \
  >"$HOME/.config/Zelvarin/Zelvarin.conf"
Xvfb :93 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 2
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
timeout 120 "$app/zelvarin" >/dev/null 2>&1 &
pids+=($!)
sleep 5

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
field() { xdotool mousemove "$1" "$2" click --repeat 3 1; xdotool type "$3"; sleep 0.2; }
shot() { import -window "$(xdotool getactivewindow)" "$here/docs/$1.png"; }
# Closes the active window through the window manager, as its close box would: the record
# editor keeps Escape from dropping typed text.
close_window() { xdotool key alt+F4; sleep 0.7; }

mkdir -p "$here/docs"
field 269 502 10
field 307 502 77
field 345 502 0
field 383 502 1
field 439 502 20
click 429 563 6     # 扫描
click 982 486 2     # 手动全比较
shot main-window
click 1001 639 2    # 关于
shot about
close_window
click 308 166 1     # 备案 > 添加: the record editor
xdotool key Down Return
sleep 1.5
shot editor
close_window
click 269 166 1     # 扫描 > 在扫描列表中查找
xdotool key Down Down Down Return
sleep 1.5
shot find
close_window
click 269 166 1     # 扫描 > 全部转入备案表: the scan import window
xdotool key Down Down Down Down Down Down Down Return
sleep 1.5
shot scan-import
close_window
click 308 166 1     # 备案 > EXCEL导入: the workbook import window
for _ in $(seq 11); do xdotool key Down; done
xdotool key Return
sleep 1.5
shot workbook-import
close_window
click 345 166 1     # 监视 > 监控范围...
for _ in $(seq 5); do xdotool key Down; done
xdotool key Return
sleep 1.5
shot monitor-ranges
close_window

# The findings as a web page (监视 > 另存为 > 网页), photographed in a browser.
report=$work/findings.html
click 345 166 1     # 监视
xdotool key Down Right Down Return
sleep 1.5
xdotool type "$report"
xdotool key Return
sleep 1
xdotool key Return  # 是: create the new file
sleep 3
browser=$(command -v chromium || true)
if [ -n "$browser" ] && [ -s "$report" ]; then
  timeout 60 "$browser" --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
    --window-size=900,420 --screenshot="$here/docs/report.png" "file://$report" \
    >/dev/null 2>&1 || echo "the browser took no picture of the report" >&2
else
  echo "no report picture: install chromium (scripts/install-deps.sh --screenshots)" >&2
fi
echo "pictures in $here/docs"

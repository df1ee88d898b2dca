#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite inside an isolated
# network namespace (the lab tests build their own hosts in there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh" --test
"$here/scripts/build.sh"
cd "$here/build"
export QT_QPA_PLATFORM=offscreen
exec "$here/scripts/in-netns.sh" ctest --output-on-failure --timeout 600 -j2 "$@"

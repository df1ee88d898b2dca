#!/bin/sh
# Fails when a file under src/core includes a header of src/gui or of Qt Widgets.
# usage: core_includes.sh SRC_CORE_DIR QTWIDGETS_INCLUDE_DIR
core=$1
widgets=$2
[ -d "$core" ] && [ -d "$widgets" ] || { echo "usage: $0 SRC_CORE_DIR QTWIDGETS_INCLUDE_DIR"; exit 2; }
bad=0
for f in $(find "$core" -name '*.h' -o -name '*.cpp'); do
  # Every include, quoted or angled, with its line number.
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$f" | while read -r inc; do
    base=${inc#QtWidgets/}
    case "$inc" in
      gui/*|QtWidgets|QtWidgets/*) echo "$f: includes $inc"; exit 1 ;;
    esac
    if [ -e "$widgets/$base" ]; then echo "$f: includes the widget header $inc"; exit 1; fi
  done || bad=1
done
[ $bad -eq 0 ] && echo "src/core includes no gui or Qt Widgets header"
exit $bad

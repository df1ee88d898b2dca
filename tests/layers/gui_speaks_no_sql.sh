#!/bin/sh
# Fails when a file under src/gui speaks to the database itself: SQL text, or the database
# module's connection and recordset names, comments included. Widgets go through the filing
# store (src/core/filing/filing_store.h).
# usage: gui_speaks_no_sql.sh SRC_GUI_DIR
gui=$1
[ -d "$gui" ] || { echo "usage: $0 SRC_GUI_DIR"; exit 2; }
names='OpenDB|CloseDB|OpenShared|SharedConnection|Recordset'
# SQL keywords in capitals (or the lower-case forms that read as SQL only) followed by the
# syntax around them, so that a comment saying "select the row" does not count.
sql='SELECT[[:space:]].*[[:space:]]FROM[[:space:]]|INSERT[[:space:]]+INTO[[:space:]]|UPDATE[[:space:]]+[^[:space:]]+[[:space:]]+SET[[:space:]]|DELETE[[:space:]]+FROM[[:space:]]|select[[:space:]]+\*[[:space:]]+from[[:space:]]|insert[[:space:]]+into[[:space:]]+[^[:space:]]+[[:space:]]*\(|delete[[:space:]]+from[[:space:]]+[^[:space:]]+[[:space:]]+where[[:space:]]'
found=$(find "$gui" -type f \( -name '*.h' -o -name '*.cpp' \) -exec grep -nE "$names|$sql" {} +)
if [ -n "$found" ]; then
  echo "src/gui speaks to the database itself; use the filing store:"
  echo "$found"
  exit 1
fi
echo "src/gui holds no SQL and no database connection or recordset"

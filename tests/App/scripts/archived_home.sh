#!/bin/sh
# Two headless runs on one home, each going to the background: the first writes the
# products archive and the switch files, the second loads them and writes them again.
#   archived_home.sh ZIBS BUNDLE SCRIPT CHECK
zibs="$1"; bundle="$2"; script="$3"; check="$4"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for run in 1 2; do
  if ! "$zibs" --headless --bundle "$bundle" --home "$home" --frames 60 --script "$script" >"$home/log$run" 2>&1; then
    cat "$home/log$run"; echo "archived_home: run $run failed"; exit 1
  fi
  "$check" "$home" "$run" || { cat "$home/log$run"; exit 1; }
done

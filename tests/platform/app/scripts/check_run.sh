#!/bin/sh
# Runs zibs on the sample bundle with a fresh home and checks its exit status and log.
#   check_run.sh ZIBS BUNDLE STATUS [zibs flags...] -- PATTERN...
# Each PATTERN (a grep -E expression) must match a log line, in the order given; a
# PATTERN written !PATTERN must match no line at all.
zibs="$1"; bundle="$2"; want="$3"; shift 3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
args=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do args="$args '$1'"; shift; done
[ "$1" = "--" ] && shift
log="$home/log"
eval "\"$zibs\" --bundle \"$bundle\" --home \"$home\" $args" >"$log" 2>&1
status=$?
if [ "$status" -ne "$want" ]; then
  cat "$log"; echo "check_run: exit status $status, expected $want"; exit 1
fi
line=0
for pattern in "$@"; do
  case "$pattern" in
    !*)
      if grep -q -E -- "${pattern#!}" "$log"; then
        cat "$log"; echo "check_run: a line matches '${pattern#!}'"; exit 1
      fi
      continue ;;
  esac
  found=$(grep -n -E -- "$pattern" "$log" | awk -F: -v after="$line" '$1 > after { print $1; exit }')
  if [ -z "$found" ]; then
    cat "$log"; echo "check_run: no line matching '$pattern' after line $line"; exit 1
  fi
  line=$found
done
exit 0

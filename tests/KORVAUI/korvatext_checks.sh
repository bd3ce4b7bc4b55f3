#!/bin/sh
# korvatext KEYS: a table with every name of the list is written; a name outside the list,
# or a language without a table file name, is refused and nothing is written.
set -u
tool=$1 keys=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/good" "$dir/bad" "$dir/lang"
printf '{"KORVA_CAT_NEWS_STR": "News", "KORVA_LOGO_PLAYER_STR": "Player"}' > "$dir/good/en.json"
printf '{"KORVA_CAT_NEWS_STR": "News", "KORVA_NO_SUCH_KEY_STR": "x"}' > "$dir/bad/en.json"
printf '{"KORVA_CAT_NEWS_STR": "News"}' > "$dir/lang/xx.json"
"$tool" --keys "$keys" --sources "$dir/good" --bundle "$dir/out" || { echo "good table refused"; exit 1; }
grep -q "KORVA_LOGO_PLAYER_STR" "$dir/out/res/English Text.plist" || { echo "table not written"; exit 1; }
for case in bad lang; do
  if "$tool" --keys "$keys" --sources "$dir/$case" --bundle "$dir/$case-out" 2>/dev/null; then
    echo "$case accepted"; exit 1
  fi
  [ -e "$dir/$case-out" ] && { echo "$case wrote files"; exit 1; }
done
exit 0

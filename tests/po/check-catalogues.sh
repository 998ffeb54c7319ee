#!/usr/bin/env bash
# The catalogues translate every text the sources mark, with nothing fuzzy or left empty, and
# po/telvane.pot is the template of the current sources.
#   check-catalogues.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Every source file that marks texts (_, N_, C_, NC_) is listed, and every listed file exists.
listed=$(grep -v -e '^#' -e '^[[:space:]]*$' "$src/po/POTFILES" | sort)
marking=$(cd "$src" && grep -rlE --include='*.cpp' --include='*.h' '(^|[^A-Za-z0-9_])N?C?_\(' \
  app forms platform | sort)
for f in $marking; do
  grep -qxF "$f" <<<"$listed" || fail "po/POTFILES lacks $f, which marks texts"
done
for f in $listed; do
  [ -e "$src/$f" ] || fail "po/POTFILES names $f, which does not exist"
done

"$src/po/extract-messages" "$src" "$work/current.pot"
[ "$(grep -c '^msgid ' "$work/current.pot")" -gt 1 ] || fail "the sources mark no text"

# The template in the tree holds exactly the texts the sources mark now.
msgcmp --use-untranslated "$src/po/telvane.pot" "$work/current.pot" 2>"$work/log" ||
  fail "po/telvane.pot lacks texts the sources mark (build the telvane-pot target):
$(cat "$work/log")"
msgcmp --use-untranslated "$work/current.pot" "$src/po/telvane.pot" 2>"$work/log" ||
  fail "po/telvane.pot has texts the sources no longer mark (build the telvane-pot target):
$(cat "$work/log")"

read -r -a linguas <<<"$(grep -v '^#' "$src/po/LINGUAS" | tr '\n' ' ')"
[ ${#linguas[@]} -gt 0 ] || fail "po/LINGUAS names no language"
for lang in "${linguas[@]}"; do
  po=$src/po/$lang.po
  [ -f "$po" ] || { fail "po/LINGUAS names $lang, but po/$lang.po does not exist"; continue; }
  # Fuzzy and untranslated entries count as missing.
  msgcmp "$po" "$work/current.pot" 2>"$work/log" ||
    fail "po/$lang.po does not translate every text the sources mark:
$(cat "$work/log")"
  msgfmt --check --statistics --output-file=/dev/null "$po" 2>"$work/log" ||
    fail "po/$lang.po does not compile: $(cat "$work/log")"
  grep -Eqx '[0-9]+ translated messages?\.' "$work/log" ||
    fail "po/$lang.po is not wholly translated: $(cat "$work/log")"
  echo "$lang: $(cat "$work/log")"
done
[ "$failures" -eq 0 ] || exit 1

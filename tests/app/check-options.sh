#!/usr/bin/env bash
# --version and --help answer on the terminal and end with 0 before any window (no display is
# there to open one); any other argument is ignored: the program goes on to its window.
#   check-options.sh PROGRAM VERSION REPORT_HOST
set -euo pipefail
program=$1
version=$2
host=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LANGUAGE LANG=C.UTF-8 XDG_DATA_HOME=/nonexistent/data \
  XDG_CACHE_HOME=/nonexistent/cache "$program" "$@"; }

for args in "--version" "--help" "some-file.txt --version" "https://elsewhere.example/ --help"; do
  # shellcheck disable=SC2086
  out=$(run $args 2>&1) || fail "telvane $args ended with $?: $out"
  grep -qxF "Telvane $version" <<<"$out" || fail "telvane $args does not name version $version: $out"
  grep -qxF "Report host: $host" <<<"$out" || fail "telvane $args does not name the host $host: $out"
  grep -qxF "Web data: /nonexistent/data/telvane (cache: /nonexistent/cache/telvane)" <<<"$out" ||
    fail "telvane $args does not say where the data lives: $out"
done
grep -q '^Usage: telvane ' <<<"$(run --help)" || fail "telvane --help gives no usage line"
! grep -q '^Usage' <<<"$(run --version)" || fail "telvane --version prints the usage"

# In Chinese where the user reads Chinese.
locale -a | grep -qix 'zh_CN\.utf-\?8' ||
  fail "the locale zh_CN.UTF-8 is not generated on this system (scripts/test generates it)"
out=$(env -u DISPLAY -u LC_ALL -u LANGUAGE LANG=zh_CN.UTF-8 "$program" --version)
grep -qxF "报告服务器：$host" <<<"$out" || fail "telvane --version in zh_CN: $out"

# Anything else, a file or an address from the desktop, is no option: it goes on to open its
# window, and with no display says so and ends with 1.
for args in "--versions" "-v" "report.pdf" "--" "--help=1"; do
  status=0
  # shellcheck disable=SC2086
  out=$(run $args 2>&1) || status=$?
  [ "$status" -eq 1 ] && grep -q "Cannot open the display" <<<"$out" ||
    fail "telvane $args ended with $status and said \"$out\", not that it cannot open the display"
done
echo "--version and --help answered; other arguments ignored"

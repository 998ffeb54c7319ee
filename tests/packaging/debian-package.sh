#!/usr/bin/env bash
# The Debian package as an administrator rolls it out, on a Debian 12 machine given over to the
# check (a fresh root: it installs the build's packages, then the program, then purges it):
#   1. scripts/package builds it twice: for another report host, then for the default one;
#   2. lintian --pedantic finds no error and no warning in either build;
#   3. the package holds what it must, stripped, with its debug symbols beside it, and depends
#      on what the library scan cannot see, not on what the engine brings along;
#   4. apt installs the first, then the second over it: dpkg -s and the installed program's
#      --version name the second's version and host;
#   5. purging it leaves none of its files behind.
#   tests/packaging/debian-package.sh OUT_DIR      as root; OUT_DIR receives the second .deb
set -euo pipefail
out=$(realpath "$1")
cd "$(dirname "$0")/../.."
. scripts/lib.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the check installs and purges the package: run it as root"
! grep -q installed <<<"$(dpkg-query -W -f='${Status}' telvane 2>/dev/null)" ||
  fail "telvane is installed already; the check would replace and purge it"
# shellcheck disable=SC2086
telvane_ensure_packages $TELVANE_RUN_PACKAGES debhelper dpkg-dev lintian git
mkdir -p "$out"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

default_host=$(sed -n 's/^set(TELVANE_REPORT_HOST "\([^"]*\)".*/\1/p' CMakeLists.txt)
hosts=(reports.example.com "$default_host")
changes=()
versions=()
debs=()
for i in 0 1; do
  arg=${hosts[$i]}
  [ "$i" -eq 1 ] && arg= # the second is built as a plain scripts/package builds
  scripts/package ${arg:+"$arg"} >"$logs/build$i.log" 2>&1 ||
    { tail -n 40 "$logs/build$i.log" >&2; fail "scripts/package ${arg:-(no host)}"; }
  changes+=("$(tail -n 1 "$logs/build$i.log")")
  [ -f "${changes[$i]}" ] || fail "scripts/package named no .changes file: ${changes[$i]}"
  versions+=("$(sed -n 's/^Version: //p' "${changes[$i]}")")
  debs+=("$(dirname "${changes[$i]}")/telvane_${versions[$i]}_$(dpkg --print-architecture).deb")
  [ -f "${debs[$i]}" ] || fail "no ${debs[$i]}"
  echo "built ${debs[$i]} for ${hosts[$i]}"

  # 2. lintian, on the .changes (which takes in its .deb, -dbgsym and .buildinfo).
  lintian --pedantic --display-level '>=pedantic' --fail-on error,warning "${changes[$i]}" \
    >"$logs/lintian$i.log" 2>&1 || { cat "$logs/lintian$i.log" >&2; fail "lintian on ${changes[$i]}"; }
  grep -E '^[EW]: ' "$logs/lintian$i.log" && fail "lintian reported the above"
done
dpkg --compare-versions "${versions[1]}" gt "${versions[0]}" ||
  fail "the second build's version ${versions[1]} does not order after ${versions[0]}"

# 3. What the package holds and needs.
deb=${debs[1]}
listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
expected=(usr/bin/telvane usr/share/man/man1/telvane.1.gz usr/share/doc/telvane/copyright
  usr/share/doc/telvane/changelog.gz usr/share/applications/example.kestrune.Telvane.desktop
  usr/share/metainfo/example.kestrune.Telvane.metainfo.xml)
read -r -a linguas <<<"$(grep -v '^#' po/LINGUAS | tr '\n' ' ')"
for lang in "${linguas[@]}"; do
  expected+=("usr/share/locale/$lang/LC_MESSAGES/telvane.mo")
done
for f in "${expected[@]}"; do
  grep -qx "\./$f" <<<"$listing" || fail "the package lacks /$f"
done
# Only what ships: no test host, benchmark or build tool.
programs=$(grep '^\./usr/bin/.' <<<"$listing")
[ "$programs" = "./usr/bin/telvane" ] || fail "the package's programs are not just telvane: $programs"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libgtk-3-0 libwebkit2gtk-4.1-0 libpoppler-glib8 "fonts-noto-cjk | "; do
  grep -qF "$dep" <<<"$depends" || fail "the package does not depend on $dep ($depends)"
done
for dep in bubblewrap xdg-dbus-proxy; do
  ! grep -q "$dep" <<<"$depends" || fail "the package names $dep, which the engine brings along"
done
unpacked=$logs/unpacked
dpkg-deb -x "$deb" "$unpacked"
# (Read whole: grep -q leaving a pipe early would fail the pipeline.)
! grep -q '\.symtab' <<<"$(readelf -S "$unpacked/usr/bin/telvane")" || fail "usr/bin/telvane is not stripped"
grep -q 'BIND_NOW' <<<"$(readelf -d "$unpacked/usr/bin/telvane")" || fail "usr/bin/telvane is not bound now"
grep -q 'DYN' <<<"$(readelf -h "$unpacked/usr/bin/telvane")" || fail "usr/bin/telvane is not position-independent"
dbgsym=$(dirname "$deb")/telvane-dbgsym_${versions[1]}_$(dpkg --print-architecture).deb
[ -f "$dbgsym" ] || fail "no debug symbols package $dbgsym"
grep -q '/usr/lib/debug/\.build-id/.*\.debug$' <<<"$(dpkg-deb -c "$dbgsym")" ||
  fail "$dbgsym holds no debug file"

# 4. The first build installed, then the second over it, as an administrator would.
installed_says() {
  local version status
  status=$(dpkg-query -W -f='${Status}' telvane)
  [ "$status" = "install ok installed" ] || fail "dpkg says telvane is \"$status\""
  version=$(dpkg-query -W -f='${Version}' telvane)
  [ "$version" = "$1" ] || fail "dpkg -s says version $version, not $1"
  grep -qF "$2" <<<"$(dpkg -s telvane)" || fail "dpkg -s does not name the report host $2"
  env -u LANGUAGE -u LC_ALL LANG=C.UTF-8 telvane --version >"$logs/version" 2>&1 ||
    fail "telvane --version ended with $?"
  grep -qxF "Telvane $1" "$logs/version" && grep -qxF "Report host: $2" "$logs/version" ||
    { cat "$logs/version" >&2; fail "the installed telvane --version does not say $1 and $2"; }
}
telvane_sudo=()
telvane_apt_get update -q >/dev/null
for i in 0 1; do
  telvane_apt_get install -y -q --no-install-recommends "$(realpath "${debs[$i]}")" \
    >"$logs/install$i.log" 2>&1 || { tail -n 30 "$logs/install$i.log" >&2; fail "installing ${debs[$i]}"; }
  ! grep -q "already the newest version" "$logs/install$i.log" ||
    fail "apt kept the installed package in place of ${debs[$i]}"
  installed_says "${versions[$i]}" "${hosts[$i]}"
  echo "installed ${versions[$i]}: dpkg -s and telvane --version name it and ${hosts[$i]}"
done

# 5. Purged: not one of its files, its documentation or dpkg's records of it is left.
files=$(dpkg -L telvane | while read -r f; do [ -d "$f" ] || echo "$f"; done)
telvane_apt_get purge -y -q telvane >"$logs/purge.log" 2>&1 ||
  { tail -n 30 "$logs/purge.log" >&2; fail "purging telvane"; }
# (dpkg forgets a purged package, or keeps it as not-installed.)
left=$(dpkg-query -W -f='${Status}' telvane 2>/dev/null || true)
[ -z "$left" ] || [[ $left == *not-installed ]] || fail "dpkg still knows telvane: $left"
while read -r f; do
  [ ! -e "$f" ] || fail "$f is left after the purge"
done <<<"$files"
[ ! -e /usr/share/doc/telvane ] || fail "/usr/share/doc/telvane is left after the purge"
! compgen -G '/var/lib/dpkg/info/telvane.*' >/dev/null || fail "dpkg's records of telvane are left"
echo "purged: none of its $(wc -l <<<"$files") files is left"
cp "$deb" "$out/"
echo "PASSED: $(basename "$deb") in $out"

#!/usr/bin/env bash
# The install tree and the Debian package hold the program, its desktop entry, its AppStream
# metadata and its icons, and the metadata validates.
#   check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  bin/telvane
  share/applications/example.kestrune.Telvane.desktop
  share/metainfo/example.kestrune.Telvane.metainfo.xml
)
for size in 16 32 48 64 72; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/example.kestrune.Telvane.png")
done

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${expected[@]}"; do
  [ -f "$work/prefix/$f" ] || fail "install tree lacks $f"
done
[ -x "$work/prefix/bin/telvane" ] || fail "bin/telvane is not executable"
for size in 16 32 48 64 72; do
  cmp -s "$src/resources/icons/mainicon-$size.png" \
    "$work/prefix/share/icons/hicolor/${size}x${size}/apps/example.kestrune.Telvane.png" ||
    fail "the $size px icon differs from the program's own"
done
desktop-file-validate "$work/prefix/share/applications/example.kestrune.Telvane.desktop"
appstreamcli validate --no-net "$work/prefix/share/metainfo/example.kestrune.Telvane.metainfo.xml" >/dev/null

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/telvane_*.deb)
listing=$(dpkg-deb -c "$deb")
for f in "${expected[@]}"; do
  grep -q "\./usr/$f\$" <<<"$listing" || fail "the package lacks /usr/$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libgtk-3-0 libwebkit2gtk-4.1-0 fonts-noto-cjk bubblewrap xdg-dbus-proxy; do
  grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep ($depends)"
done
echo "install tree and package: ${#expected[@]} files each; depends: $depends"

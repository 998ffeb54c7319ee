#!/usr/bin/env bash
# The install tree holds the program, its message catalogues, its desktop entry, its AppStream
# metadata, its icons and its manual page; the metadata validates and is translated, and the
# installed program finds its catalogues. (The Debian package: debian-package.sh.)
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
  share/man/man1/telvane.1
)
sizes=(16 32 48 64 72 128 256)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/example.kestrune.Telvane.png")
done
expected+=(share/icons/hicolor/scalable/apps/example.kestrune.Telvane.svg
  share/icons/hicolor/symbolic/apps/example.kestrune.Telvane-symbolic.svg)
read -r -a linguas <<<"$(grep -v '^#' "$src/po/LINGUAS" | tr '\n' ' ')"
for lang in "${linguas[@]}"; do
  expected+=("share/locale/$lang/LC_MESSAGES/telvane.mo")
done

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${expected[@]}"; do
  [ -f "$work/prefix/$f" ] || fail "install tree lacks $f"
done
[ -x "$work/prefix/bin/telvane" ] || fail "bin/telvane is not executable"
for size in "${sizes[@]}"; do
  cmp -s "$src/resources/icons/mainicon-$size.png" \
    "$work/prefix/share/icons/hicolor/${size}x${size}/apps/example.kestrune.Telvane.png" ||
    fail "the $size px icon differs from the program's own"
done
# The scalable icon is the same drawing: drawn at 64 px it is the 64 px image, but for rounding.
# The symbolic one is recoloured through its fills, so it has no strokes.
/usr/bin/python3 - "$work/prefix/share/icons/hicolor" <<'EOF' || fail "the scalable icons"
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
root = sys.argv[1]
svg = GdkPixbuf.Pixbuf.new_from_file_at_size(f"{root}/scalable/apps/example.kestrune.Telvane.svg", 64, 64)
png = GdkPixbuf.Pixbuf.new_from_file(f"{root}/64x64/apps/example.kestrune.Telvane.png")
a, b = svg.get_pixels(), png.get_pixels()
worst = max(abs(x - y) for x, y in zip(a, b))
if (svg.get_width(), svg.get_height(), len(a)) != (64, 64, len(b)) or worst > 16:
    sys.exit(f"the scalable icon drawn at 64 px differs from the 64 px one by up to {worst}")
with open(f"{root}/symbolic/apps/example.kestrune.Telvane-symbolic.svg") as f:
    symbolic = f.read()
if "stroke:rgb" in symbolic or "<path" not in symbolic:
    sys.exit("the symbolic icon is not made of fills alone")
EOF
desktop=$work/prefix/share/applications/example.kestrune.Telvane.desktop
metainfo=$work/prefix/share/metainfo/example.kestrune.Telvane.metainfo.xml
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo" >/dev/null
for lang in "${linguas[@]}"; do
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key\[$lang\]=." "$desktop" || fail "the desktop entry has no $key[$lang]"
  done
  grep -q "<summary xml:lang=\"$lang\">" "$metainfo" || fail "the metainfo has no $lang summary"
done

# The installed program reads its catalogues from where it was installed (not from the configured
# prefix): its complaint about the missing display comes in Chinese.
locale -a | grep -qix 'zh_CN\.utf-\?8' ||
  fail "the locale zh_CN.UTF-8 is not generated on this system (scripts/test generates it)"
english="Cannot open the display (is DISPLAY set?)"
chinese=$(env -u LC_ALL -u LANGUAGE LANG=zh_CN.UTF-8 TEXTDOMAINDIR="$work/prefix/share/locale" \
  gettext -d telvane "$english")
[ "$chinese" != "$english" ] || fail "the installed zh_CN catalogue does not translate \"$english\""
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LANGUAGE LANG=zh_CN.UTF-8 \
  "$work/prefix/bin/telvane" 2>&1 >/dev/null) &&
  fail "the installed program started without a display"
[ "$said" = "telvane: $chinese" ] ||
  fail "the installed program said \"$said\", not \"telvane: $chinese\""

echo "install tree: ${#expected[@]} files"

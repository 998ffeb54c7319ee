# Shared by the project's scripts: the Debian packages it needs and how to get them.

# To build and run the program.
TELVANE_RUN_PACKAGES="g++ cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  fonts-noto-cjk bubblewrap xdg-dbus-proxy python3"
# To run the tests as well.
TELVANE_TEST_PACKAGES="libgtest-dev desktop-file-utils appstream dpkg-dev xvfb xauth openbox xdotool wmctrl x11-utils dbus-bin
  dbus-daemon python3-xlib python3-gi gir1.2-gtk-3.0 python3-pyatspi at-spi2-core"

# Installs those of the given Debian packages that are missing (through sudo when not root).
telvane_ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds one build folder.
telvane_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
  cmake --build "$dir"
}

# Shared by the project's scripts: the Debian packages it needs and how to get them.

# To build and run the program.
TELVANE_RUN_PACKAGES="g++ cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  fonts-noto-cjk bubblewrap xdg-dbus-proxy python3"
# To run the tests as well: the test runner, X servers and window manager, input and window
# tools, the accessibility stack, the package checks (cpack needs file), TLS keys for the
# certificate tests, and clang for the second compiler's warnings.
TELVANE_TEST_PACKAGES="libgtest-dev clang desktop-file-utils appstream dpkg-dev file openssl
  xvfb xauth openbox xdotool wmctrl x11-utils dbus-bin dbus-daemon python3-xlib python3-gi
  gir1.2-gtk-3.0 python3-pyatspi at-spi2-core"

# How long to wait for another package manager (a desktop's automatic updates) to finish.
TELVANE_APT_LOCK_WAIT=${TELVANE_APT_LOCK_WAIT:-600}

# Runs apt-get, waiting (bounded) while another program holds the package manager's locks.
# dpkg's own lock is awaited by apt itself; the package lists' lock of "update" is not.
telvane_apt_get() {
  local deadline=$((SECONDS + TELVANE_APT_LOCK_WAIT)) said=0 errors status
  errors=$(mktemp)
  while :; do
    status=0
    "${telvane_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get \
      -o DPkg::Lock::Timeout="$TELVANE_APT_LOCK_WAIT" "$@" 2>"$errors" || status=$?
    if [ "$status" -ne 0 ] && grep -q -e 'Could not get lock' -e 'Unable to lock' "$errors" &&
      [ "$SECONDS" -lt "$deadline" ]; then
      [ "$said" -eq 1 ] || echo "Waiting for another package manager to finish" \
        "(at most ${TELVANE_APT_LOCK_WAIT} s): $(head -n 1 "$errors")" >&2
      said=1
      sleep 5
      continue
    fi
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
  done
}

# Installs those of the given Debian packages that are missing: as root directly, otherwise
# through sudo; without either, says what to install and fails.
telvane_ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  telvane_sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      cat >&2 <<EOF
These Debian packages are needed and not installed: ${missing[*]}
You are not root and sudo is not installed, so they cannot be installed from here.
Install them as root, then run this command again:

    su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'
EOF
      return 1
    fi
    telvane_sudo=(sudo)
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  telvane_apt_get update -q
  telvane_apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds one build folder; the arguments are CMake settings for it, applied again
# on every call (a folder configured by one script keeps working for the other).
telvane_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  elif [ $# -gt 0 ]; then
    cmake -S . -B "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir"
}

# Shared by the project's scripts: the Debian packages it needs and how to get them.

# To build and run the program (gettext compiles the message catalogues).
TELVANE_RUN_PACKAGES="g++ cmake ninja-build pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  libpoppler-glib-dev libsqlite3-dev gettext fonts-noto-cjk bubblewrap xdg-dbus-proxy python3"
# To run the tests as well: the test runner, X servers and window manager, input and window
# tools, the accessibility stack, the package checks (debhelper builds the Debian package,
# lintian checks it; the SVG loader reads the scalable icon back), TLS keys for the certificate
# tests, clang with its sanitizer runtime and symbolizer (the leak suppressions match names) for
# the second compiler's build, and the locales the program is tested in; the lint's formatter and
# checker; the PDF reader the print tests read back with.
TELVANE_TEST_PACKAGES="libgtest-dev clang libclang-rt-14-dev llvm-14 clang-format clang-tidy desktop-file-utils appstream librsvg2-common dpkg-dev
  debhelper lintian openssl
  xvfb xauth openbox xdotool wmctrl x11-utils dbus-bin dbus-daemon python3-xlib python3-gi
  gir1.2-gtk-3.0 python3-pyatspi at-spi2-core locales fcitx5 fcitx5-chinese-addons
  fcitx5-frontend-gtk3 sway wtype grim mutter gir1.2-poppler-0.18"
# The languages the tests run the program in: its own two, and two it has no catalogue for.
TELVANE_TEST_LOCALES="zh_CN.UTF-8 zh_TW.UTF-8 de_DE.UTF-8 en_US.UTF-8"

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

# Those of the given Debian packages that are not installed, on one line.
telvane_missing_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  echo "${missing[*]}"
}

# Installs those of the given Debian packages that are missing: as root directly, otherwise
# through sudo; without either, says what to install and fails.
telvane_ensure_packages() {
  local missing=()
  read -r -a missing <<<"$(telvane_missing_packages "$@")"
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

# Generates those of the given locales (e.g. zh_CN.UTF-8) that the system lacks: each is enabled
# in /etc/locale.gen and locale-gen run, as root directly, otherwise through sudo; without either,
# says what to run and fails.
telvane_ensure_locales() {
  local have missing=() loc pattern
  # locale -a writes zh_CN.utf8 for zh_CN.UTF-8.
  have=$(locale -a 2>/dev/null | sed 's/\.utf-\?8$/.UTF-8/I')
  for loc in "$@"; do
    grep -qxF "$loc" <<<"$have" || missing+=("$loc")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      cat >&2 <<EOF
These locales are needed by the tests and not generated: ${missing[*]}
You are not root and sudo is not installed, so they cannot be generated from here.
Enable them in /etc/locale.gen as root and run locale-gen, then run this command again:

    su -c 'for l in ${missing[*]}; do echo "\$l UTF-8" >>/etc/locale.gen; done; locale-gen'
EOF
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Generating missing locales: ${missing[*]}" >&2
  for loc in "${missing[@]}"; do
    pattern="${loc//./\\.} UTF-8"
    # Debian lists every locale it supports, commented out; one it does not list is added.
    if grep -q "^# *$pattern\$" /etc/locale.gen 2>/dev/null; then
      "${sudo[@]}" sed -i "s/^# *\($pattern\)\$/\1/" /etc/locale.gen
    elif ! grep -q "^$pattern\$" /etc/locale.gen 2>/dev/null; then
      echo "$loc UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo[@]}" locale-gen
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

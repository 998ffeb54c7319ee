#!/bin/sh
# Prints the version a build of this tree carries: the release, then the commit it was built from
# as its date and time (UTC) and short hash, so that a later commit orders after an earlier one:
#   1.0.0+git20270104.104318.1c51343
# Outside a git checkout (an exported tree), the release alone.
#   packaging/version.sh RELEASE [SOURCE_DIR]
set -eu
release=$1
src=${2:-$(dirname "$0")/..}
if stamp=$(TZ=UTC git -C "$src" log -1 --format='%cd.%h' --date=format-local:%Y%m%d.%H%M%S \
  2>/dev/null) && [ -n "$stamp" ]; then
  echo "$release+git$stamp"
else
  echo "$release"
fi

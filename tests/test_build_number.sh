#!/usr/bin/env bash
# The build number comes from git when the build runs, not when it was configured: the header
# step (cmake/BuildInfo.cmake, run by every build) writes the count of commits, a new commit
# gives a new number, an unchanged count leaves the header untouched (nothing recompiles), and
# KORVENA_BUILD_NUMBER fixes it for a packaged build.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
git init -q "$dir/repo"
commit() { git -C "$dir/repo" -c user.email=t@example.test -c user.name=t commit -q --allow-empty -m "$1"; }
header() {
  cmake -DSOURCE_DIR="$dir/repo" -DINPUT="$here/src/u_buildinfo.h.in" -DOUTPUT="$dir/u_buildinfo.h" \
    -DPROJECT_VERSION=1.2 -DKORVENA_BUILD_NUMBER="${1:-}" -P "$here/cmake/BuildInfo.cmake" >/dev/null
}
number() { sed -n 's/.*KorvenaBuildNumber = \([0-9]*\);.*/\1/p' "$dir/u_buildinfo.h"; }
failures=0
expect() { [ "$2" = "$3" ] || { echo "FAIL ($1): $2, expected $3" >&2; failures=$((failures + 1)); }; }

commit one && commit two
header
expect "two commits" "$(number)" 2
touch -d '2000-01-01' "$dir/u_buildinfo.h"
header
expect "the same count leaves the header as it was" "$(stat -c %Y "$dir/u_buildinfo.h")" \
  "$(date -d '2000-01-01' +%s)"
commit three
header
expect "a new commit without a new configure" "$(number)" 3
header 417
expect "a fixed number" "$(number)" 417
grep -q 'KORVENA_FILE_VERSION "1.2.417"' "$dir/u_buildinfo.h" ||
  { echo "FAIL: the file version is not 1.2.417" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "build number: all cases passed"
exit $((failures > 0))

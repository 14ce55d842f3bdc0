#!/usr/bin/env bash
# Databases made side by side (test runs, several installations on one server) never conflict
# on the server-wide programs' user, and a create that fails leaves no half-made file behind.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$(mktemp -d)
chmod 1777 "$dir"
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$here/scripts/db" start || { echo "FAIL: the server did not start" >&2; exit 1; }

pids=()
for n in 1 2 3 4; do
  "$here/scripts/db" create "$dir/together$n.fdb" >"$dir/create$n.log" 2>&1 &
  pids+=($!)
done
for n in 1 2 3 4; do
  if ! wait "${pids[$((n - 1))]}"; then
    fail "create $n of 4 run together failed: $(tail -3 "$dir/create$n.log")"
  elif [ ! -s "$dir/together$n.fdb" ]; then
    fail "create $n of 4 reported success without a database file"
  fi
done

# A create whose last step fails (a programs' user the script refuses) removes its file.
if KORVENA_DB_USER='no-such user' "$here/scripts/db" create "$dir/refused.fdb" >"$dir/refused.log" 2>&1; then
  fail "a create with an unusable programs' user reported success"
fi
grep -q "granting the programs' user on $dir/refused.fdb failed" "$dir/refused.log" ||
  fail "the refused create did not say which step failed: $(cat "$dir/refused.log")"
[ -e "$dir/refused.fdb" ] && fail "the refused create left its half-made file"

[ "$failures" -eq 0 ] && echo "database creates: 4 together and 1 refused, 0 failed"
exit $((failures > 0))
